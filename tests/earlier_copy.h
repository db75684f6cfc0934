// A user's copy of a shipped preset set as earlier versions made it from a read-only install: the
// copy took the shipped file's r--r--r-- (and its owner) before its bytes were written, as a file
// copy does, so that nothing changed its status after them.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline bool CopyAsEarlierVersionsDid(const std::filesystem::path& shipped, const std::filesystem::path& copy,
                                     uid_t uid = uid_t(-1), gid_t gid = gid_t(-1))
{
    std::ifstream in(shipped, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
    if (!in || fd < 0) return false;
    bool ok = ::fchmod(fd, 0444) == 0 && (uid == uid_t(-1) || ::fchown(fd, uid, gid) == 0);
    for (size_t at = 0; ok && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        ok = n > 0;
        at += ok ? size_t(n) : 0;
    }
    return ::close(fd) == 0 && ok;
}
