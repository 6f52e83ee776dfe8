/*
 * Each dialog takes the front answer off its own queue, so a test queues answers in the order it
 * expects that dialog to be opened. Queues are independent: the order between different dialogs is
 * not checked. Where a dialog's arguments are kept, they are stored before the answer is taken, so
 * a cancelled dialog is recorded too.
 */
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
        // The folder name is plain concatenation, so baseFolder must end with its own separator:
        // "/tmp/t/" and "Demo" make "/tmp/t/Demo/", while "/tmp/t" would make "/tmp/tDemo/".
        // Cancel makes no folder.
        if (answer) MakeDirectory(answer->baseFolder + answer->name + "/");
        return answer;
    }

    // The tree operations' dialogs, each answering from its own script.
    std::deque<std::optional<InsertPouChoice>> insertPouAnswers;
    std::deque<std::optional<std::string>> renameAnswers;
    std::deque<std::optional<TaskChoice>> taskAnswers;
    std::deque<std::optional<std::string>> selectProgramAnswers;  // by name
    std::deque<std::optional<std::string>> arrayAnswers;
    std::deque<std::optional<std::string>> definitionAnswers;
    std::vector<int> insertPouKinds;
    std::vector<std::string> renameOldNames;
    std::vector<std::vector<ProgramChoice>> offeredPrograms;

    // Takes the script by reference and uses up one entry per call. With the script "A", nullopt,
    // the first call gives "A", the second takes the scripted Cancel, and later ones find the
    // script empty and cancel as well.
    template <typename T>
    static std::optional<T> Next(std::deque<std::optional<T>>& script) {
        if (script.empty()) return std::nullopt;
        // Copied before the pop, which destroys the element that front() refers to.
        std::optional<T> answer = script.front();
        script.pop_front();
        return answer;
    }
    std::optional<InsertPouChoice> RunInsertPouDialog(int kind) override {
        insertPouKinds.push_back(kind);
        return Next(insertPouAnswers);
    }
    // Filled together with renameOldNames, so the same index in both belongs to the same dialog.
    std::vector<int> renameLimits;
    std::optional<std::string> RunRenameDialog(const std::string& oldName, int maxChars) override {
        renameOldNames.push_back(oldName);
        renameLimits.push_back(maxChars);
        return Next(renameAnswers);
    }
    std::optional<TaskChoice> RunInsertTaskDialog() override { return Next(taskAnswers); }
    // The script holds a name, and the full choice comes from the offered list, so the caller gets
    // back an entry it offered itself. With equal names the first one wins.
    std::optional<ProgramChoice> RunSelectProgramDialog(const std::vector<ProgramChoice>& programs) override {
        offeredPrograms.push_back(programs);
        std::optional<std::string> name = Next(selectProgramAnswers);
        if (!name) return std::nullopt;
        for (const ProgramChoice& p : programs)
            if (p.name == *name) return p;
        // A scripted name that was not offered ends like Cancel, and its answer is used up;
        // offeredPrograms shows what the list held.
        return std::nullopt;
    }
    // The argument is not kept; only the scripted answer matters here, as in RunDefinitionDialog.
    std::optional<std::string> RunArrayWizard(const std::string&) override { return Next(arrayAnswers); }
    std::optional<std::string> RunDefinitionDialog(bool, const std::string&) override {
        return Next(definitionAnswers);
    }
    // The library file dialog: every request kept, answered from its script.
    std::deque<std::optional<std::string>> libraryAnswers;
    std::vector<LibraryFileRequest> libraryRequests;
    std::optional<std::string> RunLibraryFileDialog(const LibraryFileRequest& request) override {
        libraryRequests.push_back(request);
        return Next(libraryAnswers);
    }
};

}  // namespace plc::test
