#include "platform/atomic_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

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

constexpr size_t kFreshSuffixChars = 6;  // the XXXXXX of mkostemp

// The hidden name a fresh file for `name` starts with; mkostemp ends it in six characters.
std::string FreshPrefix(const std::string& name) { return "." + name + "."; }

bool IsFreshSuffix(std::string_view s)
{
    if (s.size() != kFreshSuffixChars) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// A writer holds its fresh file locked until the file is placed or removed, and the lock ends with
// the process: a fresh file of the target that no one holds locked was left by a writer killed
// half-way, and is removed. One still being written (by this process or another) is left alone.
void RemoveStaleFreshFiles(const std::string& folder, const std::string& name)
{
    const std::string prefix = FreshPrefix(name);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view entry(e->d_name);
        if (entry.size() != prefix.size() + kFreshSuffixChars || entry.substr(0, prefix.size()) != prefix ||
            !IsFreshSuffix(entry.substr(prefix.size())))
            continue;
        const std::string stale = (std::filesystem::path(folder) / std::string(entry)).string();
        // A fresh file has the mode of the target it was to replace, which may allow writing only.
        int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::open(stale.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(stale.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// Makes and locks a fresh file named from `pattern` (ending in XXXXXX); -1 with errno when none
// can be had. A file removed by another writer's clean-up between its making and its locking is
// made again under another name.
int MakeLockedFresh(const std::string& pattern, std::string& fresh)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        fresh = pattern;
        const int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat mine {}, named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 && ::lstat(fresh.c_str(), &named) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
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
    const std::string name = std::filesystem::path(path).filename().string();
    RemoveStaleFreshFiles(folder, name);
    // Hidden, and named after the target, so a name left by a killed process says what it was.
    std::string fresh;
    const int fd = MakeLockedFresh((std::filesystem::path(folder) / (FreshPrefix(name) + "XXXXXX")).string(), fresh);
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
        ::close(fd);
        errno = cause;
        return false;
    }
    // The lock is held until the file has its place, so no clean-up takes it for a stale one.
    ::close(fd);
    Sync(folder, O_RDONLY | O_DIRECTORY);
    return true;
}

}  // namespace platform
