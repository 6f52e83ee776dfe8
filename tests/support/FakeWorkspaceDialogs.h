#pragma once
// Workspace dialogs for tests: the new-project dialog answers from a script
// and, on OK, makes the project folder as the real one does.

#include <deque>
#include <optional>
#include <vector>

#include "platform/FileSystem.h"
#include "workspace/WorkspaceDialogs.h"

namespace plc::test {

class FakeWorkspaceDialogs : public IWorkspaceDialogs {
public:
    // Answers in order; nothing (or an empty script) is Cancel.
    std::deque<std::optional<NewProjectChoice>> newProjectAnswers;
    std::vector<NewProjectMode> modes;

    std::optional<NewProjectChoice> RunNewProjectDialog(NewProjectMode mode) override {
        modes.push_back(mode);
        if (newProjectAnswers.empty()) return std::nullopt;
        std::optional<NewProjectChoice> answer = newProjectAnswers.front();
        newProjectAnswers.pop_front();
        if (answer) MakeDirectory(answer->baseFolder + answer->name + "/");
        return answer;
    }
};

}  // namespace plc::test
