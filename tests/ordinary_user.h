// Whom a test runs a step as where file modes must stop it: the test's own user when that is not
// root; else "nobody", as long as the test process may become that user, since root passes every
// mode. Where it may not, problem says why, and such a test skips.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SOrdinaryUser {
    uid_t uid = 0;
    gid_t gid = 0;
    bool change = false;  // the step changes to the user
    std::string problem;
};

inline bool BecomeUser(uid_t uid, gid_t gid)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

inline SOrdinaryUser FindOrdinaryUser()
{
    SOrdinaryUser u;
    if (::geteuid() != 0) {
        u.uid = ::geteuid();
        u.gid = ::getegid();
        return u;
    }
    const passwd* pw = ::getpwnam("nobody");
    if (!pw) {
        u.problem = "the test runs as root and there is no user \"nobody\" to run the step as";
        return u;
    }
    u.uid = pw->pw_uid;
    u.gid = pw->pw_gid;
    u.change = true;
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(BecomeUser(u.uid, u.gid) ? 0 : 1);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        u = SOrdinaryUser();
        u.problem = "the test runs as root and may not change to the user \"nobody\" (no setuid)";
    }
    return u;
}

// What is the user's already is left untouched: a change of owner is a change of the file's status,
// which tells a copy the program made from one a person changed afterwards.
inline void ChownAll(const std::filesystem::path& root, uid_t uid, gid_t gid)
{
    const auto chown = [uid, gid](const std::filesystem::path& p) {
        struct stat st{};
        if (::lstat(p.c_str(), &st) != 0 || st.st_uid != uid || st.st_gid != gid) ::lchown(p.c_str(), uid, gid);
    };
    chown(root);
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        chown(it->path());
}

// While it lives, the folders from folder up to the root that others may not pass (a test's
// private temporary folder) let the user through; their modes are back afterwards.
class CPassableFolders {
public:
    explicit CPassableFolders(const std::filesystem::path& folder)
    {
        for (std::filesystem::path p = folder; p.has_relative_path(); p = p.parent_path()) {
            struct stat st{};
            if (::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0) {
                m_opened.emplace_back(p, st.st_mode & 07777);
                ::chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
            }
        }
    }
    ~CPassableFolders()
    {
        for (const auto& [path, mode] : m_opened) ::chmod(path.c_str(), mode);
    }
    CPassableFolders(const CPassableFolders&) = delete;
    CPassableFolders& operator=(const CPassableFolders&) = delete;

private:
    std::vector<std::pair<std::filesystem::path, mode_t>> m_opened;
};

// Runs step in a process of its own as the user (see SOrdinaryUser) and gives what it returned;
// nothing when that process could not become the user or did not end normally.
inline std::optional<std::string> RunAsUser(const SOrdinaryUser& user, const std::function<std::string()>& step)
{
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        if (user.change && !BecomeUser(user.uid, user.gid)) ::_exit(125);
        const std::string said = step();
        for (size_t at = 0; at < said.size();) {
            const ssize_t n = ::write(out[1], said.data() + at, said.size() - at);
            if (n <= 0) ::_exit(126);
            at += size_t(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return said;
}
