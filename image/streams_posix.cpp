#include "image/streams_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/atomic_output.h"

namespace {

// A single call moves at most this much; larger counts loop, which read(2) and write(2) need
// anyway beyond about 2 GiB.
constexpr int64_t kMaxChunk = int64_t(1) << 30;

// Calls step(bytes done, bytes wanted) until count bytes have moved, the end is reached or a
// call fails; returns the bytes moved.
template <class Step>
int64_t TransferAll(int64_t count, Step step)
{
    int64_t done = 0;
    while (done < count) {
        const int64_t want = count - done < kMaxChunk ? count - done : kMaxChunk;
        const ssize_t n = step(done, size_t(want));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

}  // namespace

int PosixOpen(const char* path, int flags)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    const bool looked = ::fstat(fd, &st) == 0;
    if (!looked || !S_ISREG(st.st_mode)) {
        const int cause = !looked ? errno : S_ISDIR(st.st_mode) ? EISDIR : platform::kNotAFileTarget;
        ::close(fd);
        errno = cause;
        return -1;
    }
    // A regular file reads and writes the same either way; the flag goes for clarity.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int64_t PosixReadAll(int fd, void* buffer, int64_t count)
{
    auto* p = static_cast<uint8_t*>(buffer);
    return TransferAll(count, [&](int64_t done, size_t want) { return ::read(fd, p + done, want); });
}

int64_t PosixWriteAll(int fd, const void* buffer, int64_t count)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    return TransferAll(count, [&](int64_t done, size_t want) { return ::write(fd, p + done, want); });
}

int64_t PosixFileSize(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}
