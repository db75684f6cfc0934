// A library whose initialiser holds the dynamic loader: loaded with dlopen, it says so on the first
// descriptor of KESTROVA_LOADER_HOLD ("<said> <release>") and returns only once a byte arrives on the
// second, or after half a minute, so that a test that fails never hangs.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void HoldTheLoader()
{
    const char* fds = std::getenv("KESTROVA_LOADER_HOLD");
    int said = -1, release = -1;
    if (!fds || std::sscanf(fds, "%d %d", &said, &release) != 2) return;
    const char byte = 1;
    if (write(said, &byte, 1) != 1) return;
    pollfd p{release, POLLIN, 0};
    if (poll(&p, 1, 30000) == 1) {
        char got = 0;
        [[maybe_unused]] const ssize_t n = read(release, &got, 1);
    }
}

}  // namespace
