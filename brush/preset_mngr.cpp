#include "brush/preset_mngr.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>

#include "base/profile.h"
#include "base/warning.h"

namespace fs = std::filesystem;

void CPresetMngrBase::setModified(bool v)
{
    FModified = v;
    changed();
}

void CPresetMngrBase::setLastPath(const std::string& path)
{
    if (path == FLastPath) return;
    FLastPath = path;
    changed();
}

int RunFileStep(const std::function<int()>& step, int& cause)
{
    errno = 0;
    const int code = step();
    cause = code != 0 ? errno : 0;
    return code;
}

namespace {

bool ReportPresetStep(TResString format, TResString setName, const std::string& path, const std::function<int()>& step)
{
    int cause = 0;
    const int code = RunFileStep(step, cause);
    if (code != 0)
        ShowWarningMessage(FileFailureText(format, LoadResString(setName), code, path, FileFailureWords(path, cause)));
    return code == 0;
}

}  // namespace

bool ReportPresetLoad(TResString setName, const std::string& path, const std::function<int()>& read)
{
    return ReportPresetStep(rsLoadFailedFmt, setName, path, read);
}

bool ReportPresetSave(TResString setName, const std::string& path, const std::function<int()>& write)
{
    return ReportPresetStep(rsSaveFailedFmt, setName, path, write);
}

void ReportItemsNotLoaded(TResString setName, int missing)
{
    if (missing > 0) ShowWarningMessage(FormatResString(rsItemsNotLoadedFmt, missing, LoadResString(setName)));
}

std::string ShippedPresetFolder() { return (fs::path(AppProfile().appPath) / "preset").string(); }

namespace {

constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

bool SameBytes(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    const auto size = fs::file_size(a, ec);
    if (ec || size != fs::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return fa && fb &&
           std::equal(std::istreambuf_iterator<char>(fa), {}, std::istreambuf_iterator<char>(fb), {});
}

// Whether nothing changed the file's mode, owner or links after its bytes were written: a copy
// takes its mode before its bytes, so its status last changed with them, where a mode the person
// gave it later shows as a later change.
bool ModeGivenWithTheBytes(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    return st.st_ctim.tv_sec < st.st_mtim.tv_sec ||
           (st.st_ctim.tv_sec == st.st_mtim.tv_sec && st.st_ctim.tv_nsec <= st.st_mtim.tv_nsec);
}

// Copies that earlier versions made from a read-only install kept its r--r--r--, and every save of
// the set then failed. A copy still byte for byte the shipped file, whose mode nobody changed since
// it was made, is one of those: it gets its owner's write back. A set the person locked keeps the
// person's mode (a save of it says why it failed).
void GiveBackOldCopysWrite(const fs::path& copy, const char* defaultFileName)
{
    std::error_code ec;
    const fs::perms mode = fs::status(copy, ec).permissions();
    if (ec || (mode & fs::perms::owner_write) != fs::perms::none) return;
    if (ModeGivenWithTheBytes(copy) && SameBytes(copy, fs::path(ShippedPresetFolder()) / defaultFileName))
        fs::permissions(copy, kOwnerReadWrite, fs::perm_options::add, ec);
}

}  // namespace

std::string FindDefaultPresetFile(std::string& profileField, const char* defaultFileName)
{
    std::error_code ec;
    const CAppProfile& prof = AppProfile();
    const fs::path userCopy = fs::path(prof.presetPath) / defaultFileName;
    if (!profileField.empty() && fs::is_regular_file(profileField, ec)) {
        if (prof.UseInstaller && fs::equivalent(profileField, userCopy, ec))
            GiveBackOldCopysWrite(userCopy, defaultFileName);
        return profileField;
    }
    profileField = userCopy.string();
    if (fs::is_regular_file(profileField, ec)) {
        if (prof.UseInstaller) GiveBackOldCopysWrite(userCopy, defaultFileName);
        return profileField;
    }
    // Something of the set's name that is no file (a pipe, a folder, a link to a device or to
    // itself), or a name in a folder the user may not look into (its type unknown, not "not
    // found"), is given to the load, which refuses it at once and says which file and why; passed
    // over, the person would never learn why the set came back as shipped.
    if (fs::symlink_status(profileField, ec).type() != fs::file_type::not_found) return profileField;
    if (!prof.UseInstaller) return {};
    const fs::path shipped = fs::path(ShippedPresetFolder()) / defaultFileName;
    if (!fs::is_regular_file(shipped, ec)) return {};
    fs::create_directories(prof.presetPath, ec);
    // The copy keeps the shipped file's mode, which an install made read-only leaves at r--r--r--;
    // the user's own copy is the user's to write, or every save of the set fails.
    if (fs::copy_file(shipped, profileField, fs::copy_options::skip_existing, ec))
        fs::permissions(profileField, kOwnerReadWrite, fs::perm_options::add, ec);
    return fs::is_regular_file(profileField, ec) ? profileField : std::string();
}

bool LoadDefaultPresetSet(CPresetMngrBase& mngr, std::string& profileField, const char* defaultFileName, bool make,
                          const std::function<bool(const std::string&)>& load, const std::function<bool()>& makeDefault)
{
    const std::string path = FindDefaultPresetFile(profileField, defaultFileName);
    if (!path.empty() && load(path)) return true;
    const bool made = make && makeDefault();
    profileField.clear();
    mngr.setLastPath(std::string());
    return made;
}
