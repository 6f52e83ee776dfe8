#pragma once
// What the main frame needs of the project document. The project model
// implements it; until then a stand-in that only checks the system library.

#include <filesystem>
#include <string>

namespace plc {

class IProjectDocument {
public:
    virtual ~IProjectDocument() = default;

    // False when the system library cannot be loaded (the frame then fails).
    virtual bool CheckSystemLibrary() = 0;
    virtual bool IsProjectOpen() const = 0;
    virtual bool NewProject() = 0;
    // path is GBK.
    virtual bool OpenProject(const std::string& path) = 0;
    virtual bool SaveProject() = 0;
    virtual void CloseProject() = 0;
    virtual std::string GetProjectName() const = 0;
    // Carries out one of the project commands the main frame passes on
    // (save as, new function, ...); false when it is not handled.
    virtual bool OnProjectCommand(int id) = 0;
};

// The stand-in: no project ever opens; the system library is
// library/stStdLib.lib in the program folder, which must be a readable file.
class CSystemLibraryCheck : public IProjectDocument {
public:
    explicit CSystemLibraryCheck(std::filesystem::path programDir) : m_programDir(std::move(programDir)) {}

    bool CheckSystemLibrary() override;
    bool IsProjectOpen() const override { return false; }
    bool NewProject() override { return false; }
    bool OpenProject(const std::string&) override { return false; }
    bool SaveProject() override { return false; }
    void CloseProject() override {}
    std::string GetProjectName() const override { return {}; }
    bool OnProjectCommand(int) override { return false; }

private:
    std::filesystem::path m_programDir;
};

}  // namespace plc
