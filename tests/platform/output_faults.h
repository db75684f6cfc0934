// What a file write meets in the field, made inside the test process for one scope: a file-size
// limit (a full disk, as the writer sees it) and a folder that takes no new file. And the check
// that a failed write left nothing behind.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Writes beyond `bytes` fail with EFBIG until the scope ends; SIGXFSZ is ignored meanwhile, as the
// program ignores it. Only the soft limit is lowered, so it can be raised again.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_handler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_handler = SIG_DFL;
};

// The folder takes no new file until the scope ends: mode 0555. A test process running as root
// (which writes anywhere) acts as an unprivileged user meanwhile, with the folders above made
// passable for it.
class CReadOnlyFolder {
public:
    explicit CReadOnlyFolder(const std::string& dir) : m_dir(dir)
    {
        ::chmod(dir.c_str(), 0555);
        if (::geteuid() != 0) return;
        for (std::filesystem::path p = std::filesystem::path(dir).parent_path(); p.has_relative_path(); p = p.parent_path()) {
            struct stat st {};
            if (::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0) {
                m_opened.emplace_back(p.string(), st.st_mode & 07777);
                ::chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
            }
        }
        // Groups too: a user in the folders' group is judged by the group's bits, not the others'.
        m_groups.resize(size_t(std::max(::getgroups(0, nullptr), 0)));
        m_groups.resize(size_t(std::max(::getgroups(int(m_groups.size()), m_groups.data()), 0)));
        m_dropped = ::setgroups(0, nullptr) == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~CReadOnlyFolder()
    {
        if (m_dropped) {
            (void)::seteuid(0);
            (void)::setegid(0);
            (void)::setgroups(m_groups.size(), m_groups.data());
        }
        for (const auto& [path, mode] : m_opened) ::chmod(path.c_str(), mode);
        ::chmod(m_dir.c_str(), 0755);
    }
    CReadOnlyFolder(const CReadOnlyFolder&) = delete;
    CReadOnlyFolder& operator=(const CReadOnlyFolder&) = delete;

private:
    std::string m_dir;
    std::vector<std::pair<std::string, mode_t>> m_opened;
    std::vector<gid_t> m_groups;
    bool m_dropped = false;
};

// The hidden files in dir: a writer's fresh files, none of which may outlive a failed write.
inline std::vector<std::string> HiddenFiles(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind('.', 0) == 0) names.push_back(e.path().filename().string());
    return names;
}
