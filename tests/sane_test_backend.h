// SANE's test backend kept loaded for the rest of a test process. SANE unloads its backends when it
// ends, and the scanner tests end it between scans; a backend's reader thread that stops at a
// cancellation point leaves its buffer behind. Kept loaded, the backend's library is still where
// the buffer was made when the leak checker looks at exit, so it is named, and its suppression
// applies, rather than an address another mapping may have taken since.
#pragma once

#include <dlfcn.h>

#include <filesystem>

inline void KeepSaneTestBackendLoaded()
{
    static const bool kept = [] {
        void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_NOLOAD);
        void* entry = sane ? dlsym(sane, "sane_init") : nullptr;
        Dl_info info{};
        if (!entry || !dladdr(entry, &info) || !info.dli_fname) return false;
        const std::filesystem::path backend =
            std::filesystem::path(info.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
        return dlopen(backend.c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}
