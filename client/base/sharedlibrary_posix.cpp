#include "client/base/sharedlibrary.h"

#include <cstdio>
#include <dlfcn.h>

namespace vc {

SharedLibrary::SharedLibrary(const char* file) : m_file(file) {
    m_handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        std::fprintf(stderr, "cannot load %s: %s\n", file, dlerror());
}

void* SharedLibrary::entry(const char* name) {
    void* found = m_handle ? dlsym(m_handle, name) : nullptr;
    if (m_handle && !found && !m_missing)
        m_missing = name;
    return found;
}

bool SharedLibrary::complete() const {
    if (m_missing)
        std::fprintf(stderr, "%s lacks %s, which this program calls\n", m_file, m_missing);
    return m_handle && !m_missing;
}

} // namespace vc
