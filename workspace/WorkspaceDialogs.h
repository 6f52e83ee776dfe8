#pragma once
// The dialogs the project model runs, without knowing the toolkit. Paths
// and names are GBK.

#include <optional>
#include <string>

namespace plc {

enum class NewProjectMode { New, SaveAs };

struct NewProjectChoice {
    std::string baseFolder;  // ends in '/'
    std::string name;        // the project name
};

class IWorkspaceDialogs {
public:
    virtual ~IWorkspaceDialogs() = default;
    // The new-project dialog (title "工程另存为" in save-as mode). On OK it
    // has created the project folder (base folder, name, '/') and recorded
    // it as the previous project path; nothing when it was cancelled.
    virtual std::optional<NewProjectChoice> RunNewProjectDialog(NewProjectMode mode) = 0;
};

}  // namespace plc
