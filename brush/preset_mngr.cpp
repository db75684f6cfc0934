#include "brush/preset_mngr.h"

#include <filesystem>
#include <system_error>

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

bool ReportPresetLoad(TResString setName, int code)
{
    if (code != 0) ShowWarningMessage(FormatResString(rsLoadFailedFmt, LoadResString(setName), code));
    return code == 0;
}

bool ReportPresetSave(TResString setName, int code)
{
    if (code != 0) ShowWarningMessage(FormatResString(rsSaveFailedFmt, LoadResString(setName), code));
    return code == 0;
}

void ReportItemsNotLoaded(TResString setName, int missing)
{
    if (missing > 0) ShowWarningMessage(FormatResString(rsItemsNotLoadedFmt, missing, LoadResString(setName)));
}

std::string ShippedPresetFolder() { return (fs::path(AppProfile().appPath) / "preset").string(); }

std::string FindDefaultPresetFile(std::string& profileField, const char* defaultFileName)
{
    std::error_code ec;
    if (!profileField.empty() && fs::is_regular_file(profileField, ec)) return profileField;
    const CAppProfile& prof = AppProfile();
    profileField = (fs::path(prof.presetPath) / defaultFileName).string();
    if (fs::is_regular_file(profileField, ec)) return profileField;
    if (!prof.UseInstaller) return {};
    const fs::path shipped = fs::path(ShippedPresetFolder()) / defaultFileName;
    if (!fs::is_regular_file(shipped, ec)) return {};
    fs::create_directories(prof.presetPath, ec);
    // The copy keeps the shipped file's mode, which an install made read-only leaves at r--r--r--;
    // the user's own copy is the user's to write, or every save of the set fails.
    if (fs::copy_file(shipped, profileField, fs::copy_options::skip_existing, ec))
        fs::permissions(profileField, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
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
