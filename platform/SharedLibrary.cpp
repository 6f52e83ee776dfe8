/*
 * Owns at most one dlopen handle. Load releases the previous library first, even when the new path
 * is then refused, so a failed Load leaves nothing loaded.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace plc {

CSharedLibrary::~CSharedLibrary() { Unload(); }

bool CSharedLibrary::Load(const std::filesystem::path& absolutePath, std::string* error) {
    Unload();
    if (!absolutePath.is_absolute()) {
        if (error) *error = "not an absolute path: " + absolutePath.string();
        return false;
    }
    m_handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // dlerror clears its message when read, so it is called once and kept.
        const char* reason = ::dlerror();
        if (error) *error = reason ? reason : "cannot load " + absolutePath.string();
        return false;
    }
    return true;
}

void CSharedLibrary::Unload() {
    if (m_handle) ::dlclose(m_handle);
    m_handle = nullptr;
}

void* CSharedLibrary::Symbol(const char* name) const {
    if (!m_handle || !name) return nullptr;
    return ::dlsym(m_handle, name);
}

}  // namespace plc
