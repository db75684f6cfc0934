/*
 * Reads facts about the host from the environment, Qt's standard paths, /proc and the kernel, and
 * settles on a default, an empty string or 0 where a source gives nothing. The program's folder
 * and name are cut from the same path at its last slash. Only the screen size is stored: two plain
 * globals with no lock, so setting them must not overlap a read on another thread.
 */
#include "platform/system_info.h"

#include <QStandardPaths>
#include <QString>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>

namespace platform {

LocaleInfo ProcessLocale()
{
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        // An empty variable counts as unset: with LC_ALL empty, LC_CTYPE unset and
        // LANG=ja_JP.UTF-8, LANG decides.
        if (const char* v = std::getenv(var); v && *v)
            return LocaleFromName(v);
    }
    return LocaleFromName("C");
}

std::string DocumentsFolder()
{
    QString p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (p.isEmpty())
        p = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return p.toStdString();
}

std::string CommonDataFolder()
{
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return dirs.isEmpty() ? std::string("/usr/share") : dirs.last().toStdString();
}

std::string TempFolder()
{
    std::string t = QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString();
    if (t.empty())
        t = "/tmp";
    // The fallback above keeps t from being empty, which back() requires.
    if (t.back() != '/')
        t += '/';
    return t;
}

namespace {

std::string ProgramPath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating zero, so the length must come from n.
    return std::string(buf, size_t(n));
}

}  // namespace

std::string ProgramFolder()
{
    const std::string p = ProgramPath();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

std::string ProgramName()
{
    const std::string p = ProgramPath();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

int32_t OsVersion()
{
    utsname u{};
    if (uname(&u) != 0)
        return 0;
    int major = 0, minor = 0;
    if (std::sscanf(u.release, "%d.%d", &major, &minor) < 1)
        return 0;
    // Release 5.15.0 gives 515; a release with only a major number keeps minor at 0.
    return major * 100 + minor;
}

int32_t MonitorCount() { return 1; }

bool FileExists(const std::string& path)
{
    struct stat st{};
    // stat follows symbolic links, so a link to a regular file counts, while a folder does not.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace platform

namespace platform {

namespace {
int32_t g_screenWidth = 1920;
int32_t g_screenHeight = 1080;
}  // namespace

void SetPrimaryScreenSize(int32_t width, int32_t height)
{
    g_screenWidth = width;
    g_screenHeight = height;
}

void PrimaryScreenSize(int32_t& width, int32_t& height)
{
    width = g_screenWidth;
    height = g_screenHeight;
}

}  // namespace platform
