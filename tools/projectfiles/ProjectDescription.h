#pragma once
// A project's tasks and IO tags as a text file, from which projectfiles
// writes the task-configuration file "<project>_TCI.cif" and the IO-tag file
// "<project>.cxt" with the records' own codecs, as the workbench does from
// its project tree. One entry a line; '#' starts a comment:
//
//   task NAME INTERVAL_MS PRIORITY PROGRAM[:ID]...
//   tag NAME TYPE ACCESS
//
// A task runs its programs in the order given; ID is the program's POU ID
// (default: the program's position among all programs of the file, from 1).
// TYPE is REAL, BOOL or STRING; ACCESS none, read, write or both. A tag is
// the automation core's tag of that name, moved to or from the global
// variable of the same name. The text is UTF-8; the files hold GBK.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/IoTagFile.h"
#include "link/TaskConfigFile.h"

namespace plc {

struct ProjectDescription {
    std::vector<TaskBlock> tasks;
    std::vector<IoTagRecord> tags;
};

// The description in text; nothing, with "line N: reason" in *error, for
// the first line that cannot be taken, or when the tasks break the limits
// that the runtime checks when it loads them.
std::optional<ProjectDescription> ParseProjectDescription(std::string_view text, std::string* error);

// Writes "<project>_TCI.cif" and "<project>.cxt" into folder (which must
// exist), each replaced as a whole. False with the reason in *error.
bool WriteProjectFiles(const ProjectDescription& project, std::string_view projectName,
                       const std::string& folder, std::string* error);

}  // namespace plc
