#include "platform/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace platform {

namespace {

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Forces the bytes of a file, or the entry of a rename in a folder, to the disk; false with errno.
bool Sync(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int cause = errno;
    ::close(fd);
    errno = cause;
    return ok;
}

// Runs the writer; false with errno holding the cause (EIO when it left none).
bool RunWriter(const std::function<bool(const std::string&)>& write, const std::string& name)
{
    errno = 0;
    bool ok = false;
    try {
        ok = write(name);
    } catch (...) {
        ok = false;
    }
    if (!ok && errno == 0) errno = EIO;
    return ok;
}

}  // namespace

bool WriteAtomically(const std::string& path, const std::function<bool(const std::string& fresh)>& write)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // A device or a pipe (/dev/null, a terminal, also through a link such as /dev/stdout)
        // takes the bytes as they come: a file put in its place would end what it is.
        return RunWriter(write, path);
    }
    const std::string folder = FolderOf(path);
    // Hidden, and named after the target, so a name left by a killed process says what it was.
    std::string fresh = (std::filesystem::path(folder) / ("." + std::filesystem::path(path).filename().string() +
                                                          ".XXXXXX")).string();
    const int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
    if (fd < 0) return false;
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    ::close(fd);
    ok = ok && RunWriter(write, fresh);
    // Still the regular file made here, not something put in its place meanwhile.
    if (ok && (::lstat(fresh.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
        ok = false;
        errno = EEXIST;
    }
    ok = ok && Sync(fresh, O_RDONLY) && std::rename(fresh.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int cause = errno;
        ::unlink(fresh.c_str());
        errno = cause;
        return false;
    }
    Sync(folder, O_RDONLY | O_DIRECTORY);
    return true;
}

}  // namespace platform
