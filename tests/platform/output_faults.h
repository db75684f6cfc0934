// What a file write meets in the field, made inside the test process for one scope: a file-size
// limit (a full disk, as the writer sees it) and a folder that takes no new file. And the check
// that a failed write left nothing behind.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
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

// A writer that opens a named pipe waits for a reader: this one comes only after a few seconds,
// so a test of a writer that must never open the pipe ends either way, and a writer that did open
// it shows as a write that took seconds and put bytes into the pipe (counted in `read`).
class CLateFifoReader {
public:
    explicit CLateFifoReader(std::string fifo) : m_fifo(std::move(fifo)), m_thread([this] { run(); }) {}
    ~CLateFifoReader()
    {
        m_stop = true;
        m_thread.join();
    }
    CLateFifoReader(const CLateFifoReader&) = delete;
    CLateFifoReader& operator=(const CLateFifoReader&) = delete;

    std::atomic<size_t> read{0};

private:
    void run()
    {
        const auto comes = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!m_stop && std::chrono::steady_clock::now() < comes) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (m_stop) return;
        const int fd = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        // Drained until the scope ends, so that no writer waits on a full pipe.
        char buf[4096];
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0) read += size_t(n);
                // Every writer has gone.
                if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        ::close(fd);
    }

    std::string m_fifo;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A reader that opens a named pipe waits for a writer, as a writer waits for a reader: this peer
// comes for either after a few seconds and then keeps coming until the scope ends, taking what is
// written and writing nothing. So a test of code that must never open the pipe ends however that
// code opens it, and code that did open it shows as a step that took seconds.
class CLateFifoPeer {
public:
    explicit CLateFifoPeer(std::string fifo) : m_fifo(std::move(fifo)), m_thread([this] { run(); }) {}
    ~CLateFifoPeer()
    {
        m_stop = true;
        m_thread.join();
    }
    CLateFifoPeer(const CLateFifoPeer&) = delete;
    CLateFifoPeer& operator=(const CLateFifoPeer&) = delete;

private:
    void run()
    {
        const auto comes = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!m_stop && std::chrono::steady_clock::now() < comes) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        char buf[4096];
        while (!m_stop) {
            // A writing end opens only while a reader waits; it leaves at once, so the reader sees
            // the end of the file. A reading end always opens, and drains a waiting writer.
            const int w = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (w >= 0) ::close(w);
            const int r = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (r >= 0) {
                while (::read(r, buf, sizeof buf) > 0) {
                }
                ::close(r);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string m_fifo;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One way a path is made something that is no file: what make() leaves there, and the cause the
// program gives for it.
struct NoFileCase {
    const char* kind;
    std::function<void()> make;
    std::filesystem::file_type type;
    const char* cause;
};

// A device that reads endless zeros, for a link to point at: as root, a node of the test's own in
// folder, since a writer that wrongly took the link's target for its file would replace the node;
// else the system's, which such a user cannot replace.
inline std::string EndlessDevice(const std::string& folder)
{
    const std::string node = folder + "/zero";
    return ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0 ? node : std::string("/dev/zero");
}
