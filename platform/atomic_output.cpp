#include "platform/atomic_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

std::atomic<bool> gUnnamedAllowed{true};

// Every fresh file that gets a name gets this one: hidden, saying whose it is, with 64 random bits
// in lower-case hexadecimal. It is short, so a target whose name fills all a folder allows still
// has a fresh file, and nobody names a file of theirs like it, so the clean-up can take what has
// it.
constexpr std::string_view kFreshPrefix = ".kestrova-fresh-";
constexpr size_t kFreshDigits = 16;

std::string FreshName()
{
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        static std::atomic<uint64_t> counter{0};
        bits = (uint64_t(::getpid()) << 40) ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (++counter * 0x9E3779B97F4A7C15ull);
    }
    char digits[kFreshDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(bits));
    return std::string(kFreshPrefix) + digits;
}

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    return (std::filesystem::path(folder) / name).string();
}

// Runs the writer; false with errno holding the cause (EIO when it left none).
bool RunWriter(const FreshWriter& write, const std::string& name)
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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A writer holds its fresh file locked from its making until it is placed or removed, and the lock
// ends with the process: a fresh file that no one holds locked was left by a writer killed half-way,
// and is removed. One still being written (by this process or another) is left alone, and so is
// every name that is not a fresh file's.
void RemoveLeftFreshFiles(const std::string& folder)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (!IsFreshFileName(e->d_name)) continue;
        // A fresh file has the mode of the target it was to replace, which may allow writing only.
        int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::openat(dfd, e->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {}, named {};
        // Still under that name once locked: a writer may have placed it and let go meanwhile.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named))
            ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// A fresh file: its descriptor, held locked; the name the writer opens it by; and its name in the
// folder, empty while it has none.
struct SFresh {
    int fd = -1;
    std::string opened;
    std::string named;
};

// Whether the failure of an unnamed file's making says the filesystem (or the system) makes none.
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT; }

// Makes an unnamed fresh file in folder; false with errno when the folder takes no file, and
// false with fd -1 and errno 0 when only the named way is left.
bool MakeUnnamedFresh(const std::string& folder, SFresh& fresh)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (NoUnnamedFiles(errno) && ::access(folder.c_str(), F_OK) == 0) errno = 0;
        return false;
    }
    // The writer opens it through the descriptor's entry of the process's file table; without one
    // (no /proc), the named way is taken.
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    const int check = ::open(opened.c_str(), O_RDONLY | O_CLOEXEC);
    if (check < 0) {
        ::close(fd);
        errno = 0;
        return false;
    }
    ::close(check);
    ::flock(fd, LOCK_EX);
    fresh.fd = fd;
    fresh.opened = opened;
    return true;
}

// Makes and locks a named fresh file in folder; false with errno when none can be had. A file
// removed by another writer's clean-up between its making and its locking is made again under
// another name.
bool MakeNamedFresh(const std::string& folder, SFresh& fresh)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = InFolder(folder, FreshName());
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        struct stat mine {}, named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 && ::lstat(name.c_str(), &named) == 0 &&
            SameFile(mine, named)) {
            fresh.fd = fd;
            fresh.opened = fresh.named = name;
            return true;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return false;
}

// Gives an unnamed fresh file a name of its own in folder, without replacing anything.
bool NameUnnamedFresh(const std::string& folder, SFresh& fresh)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = InFolder(folder, FreshName());
        if (::linkat(AT_FDCWD, fresh.opened.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            fresh.named = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

// Places the fresh file under name unless name names something; false with EEXIST when it does.
bool PlaceWithoutReplacing(SFresh& fresh, const std::string& name)
{
    if (fresh.named.empty())
        return ::linkat(AT_FDCWD, fresh.opened.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (::renameat2(AT_FDCWD, fresh.named.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
        fresh.named.clear();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    // A filesystem that renames only by replacing: a second link claims the name, as it fails
    // where the name is taken.
    if (::link(fresh.named.c_str(), name.c_str()) == 0) {
        ::unlink(fresh.named.c_str());
        fresh.named.clear();
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
    // Without links either: an empty file made exclusively claims the name, and the fresh file
    // replaces only that.
    const int claim = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0) return false;
    ::close(claim);
    if (std::rename(fresh.named.c_str(), name.c_str()) != 0) {
        const int cause = errno;
        ::unlink(name.c_str());
        errno = cause;
        return false;
    }
    fresh.named.clear();
    return true;
}

bool Place(SFresh& fresh, const SOutputTarget& target, const std::string& firstName, const std::string& folder)
{
    if (!target.names) {
        if (fresh.named.empty() && !NameUnnamedFresh(folder, fresh)) return false;
        if (std::rename(fresh.named.c_str(), target.path.c_str()) != 0) return false;
        fresh.named.clear();
        return true;
    }
    for (std::string name = firstName; !name.empty(); name = target.names()) {
        *target.placed = name;
        if (PlaceWithoutReplacing(fresh, name)) return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

}  // namespace

bool IsFreshFileName(std::string_view name)
{
    if (name.size() != kFreshPrefix.size() + kFreshDigits || name.substr(0, kFreshPrefix.size()) != kFreshPrefix)
        return false;
    for (const char c : name.substr(kFreshPrefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void AllowUnnamedFreshFiles(bool allowed) { gUnnamedAllowed = allowed; }

std::string NotARegularFileText(mode_t mode)
{
    const char* kind = S_ISFIFO(mode)                   ? "a named pipe"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "not a file";
    return std::string("not a regular file (") + kind + ")";
}

std::string FileFailureCause(const std::string& path, int err, NotAFileWording words)
{
    if (err == 0) return {};
    struct stat st {};
    if (err == kNotAFileTarget && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return words(st.st_mode);
    return std::strerror(err);
}

bool WriteAtomically(const SOutputTarget& target, const FreshWriter& write)
{
    struct stat st {};
    std::string firstName = target.path;
    if (target.names) {
        firstName = target.names();
        *target.placed = firstName;
        if (firstName.empty()) {
            errno = EEXIST;
            return false;
        }
    } else if (::stat(target.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // Only looked at, never opened: an open to write a pipe waits until someone reads it.
        errno = kNotAFileTarget;
        return false;
    }
    const std::string folder = FolderOf(firstName);
    RemoveLeftFreshFiles(folder);
    SFresh fresh;
    errno = 0;
    if (gUnnamedAllowed && !MakeUnnamedFresh(folder, fresh) && errno != 0) return false;
    if (fresh.fd < 0 && !MakeNamedFresh(folder, fresh)) return false;
    mode_t mode;
    if (!target.names && ::stat(target.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fresh.fd, mode) == 0;
    ok = ok && RunWriter(write, fresh.opened);
    // A named fresh file is still the one made here, not something put in its place meanwhile.
    struct stat mine {}, named {};
    if (ok && !fresh.named.empty() &&
        (::fstat(fresh.fd, &mine) != 0 || ::lstat(fresh.named.c_str(), &named) != 0 || !SameFile(mine, named))) {
        ok = false;
        errno = EEXIST;
        fresh.named.clear();  // not ours to remove
    }
    ok = ok && ::fsync(fresh.fd) == 0 && Place(fresh, target, firstName, folder);
    const int cause = errno;
    if (!fresh.named.empty()) ::unlink(fresh.named.c_str());
    // The lock is held until the file has its place, so no clean-up takes it for a left one.
    ::close(fresh.fd);
    if (!ok) {
        errno = cause;
        return false;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace platform
