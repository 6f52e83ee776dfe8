#pragma once
// Loading a shared library at run time. Only an absolute path is accepted, so
// a library is never picked up through a search path (LD_LIBRARY_PATH, the
// loader cache or the current folder); programs pass a path in their own
// program folder.

#include <filesystem>
#include <string>

namespace plc {

class CSharedLibrary {
public:
    CSharedLibrary() = default;
    ~CSharedLibrary();
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;

    // Loads the library with all its symbols bound at once; false (with the
    // reason in *error) for a relative path or a library that does not load.
    bool Load(const std::filesystem::path& absolutePath, std::string* error = nullptr);
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }
    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;

private:
    void* m_handle = nullptr;
};

}  // namespace plc
