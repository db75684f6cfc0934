// SANE's test backend kept loaded for the rest of a test process. SANE unloads its backends when it
// ends, and the scanner tests end it between scans; a backend's reader thread that stops at a
// cancellation point leaves its buffer behind. Kept loaded, the backend's library is still where
// the buffer was made when the leak checker looks at exit, so it is named, and its suppression
// applies, rather than an address another mapping may have taken since.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

// The test backend's library: in the backends' folder beside the SANE library the process has
// loaded. Empty when SANE is not loaded.
inline std::filesystem::path SaneTestBackendPath()
{
    void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_NOLOAD);
    void* entry = sane ? dlsym(sane, "sane_init") : nullptr;
    Dl_info info{};
    std::filesystem::path backend;
    if (entry && dladdr(entry, &info) && info.dli_fname)
        backend = std::filesystem::path(info.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
    if (sane) dlclose(sane);
    return backend;
}

inline void KeepSaneTestBackendLoaded()
{
    static const bool kept = [] {
        const std::filesystem::path backend = SaneTestBackendPath();
        return !backend.empty() && dlopen(backend.c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}

#ifdef KESTROVA_SANE_BACKEND_DIR
// SANE's dll backend looks for the backends its dll.conf names in the folders of LD_LIBRARY_PATH
// before its own: the tests' own backend ("stopping", tests/platform/plugins) is found there. The
// dynamic loader read the variable as the process started, so it changes nothing else here.
inline void FindTheTestsOwnSaneBackends()
{
    setenv("LD_LIBRARY_PATH", KESTROVA_SANE_BACKEND_DIR, 1);
}
#endif
