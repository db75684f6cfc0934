/*
 * Keeps an ordered list of paths in memory and copies it to and from numbered registry values. The
 * editing methods look a path up by its exact text, alter FMenuItems and report through changed(),
 * which calls OnChange unless a bulk add holds it back. Editing does not touch the registry; that
 * takes a call to Save.
 */
#include "controls/mru_file_list.h"

#include <algorithm>

#include "platform/registry.h"

namespace {

std::string ValueName(size_t i) { return "path" + std::to_string(i); }

}  // namespace

void TMRUFileList::changed()
{
    if (!FInhibitUpdate && OnChange) OnChange();
}

void TMRUFileList::trim()
{
    // The size test matters because resize on a shorter list would pad it with empty paths.
    if (FMaximum >= 0 && FMenuItems.size() > size_t(FMaximum)) FMenuItems.resize(size_t(FMaximum));
}

void TMRUFileList::setMaximum(int32_t m)
{
    const int32_t old = FMaximum;
    FMaximum = std::max(m, 0);
    if (FMaximum < old && FMenuItems.size() > size_t(FMaximum)) {
        trim();
        changed();
    }
}

void TMRUFileList::InsertItem(int32_t index, const std::string& path)
{
    const auto at = std::find(FMenuItems.begin(), FMenuItems.end(), path);
    if (at != FMenuItems.end()) {
        FMenuItems.erase(at);
        FMenuItems.insert(FMenuItems.begin(), path);
    } else {
        // Positions out of range are pulled in: with 3 items, -2 becomes 0 and 9 becomes 3.
        const size_t i = std::min(size_t(std::max(index, 0)), FMenuItems.size());
        FMenuItems.insert(FMenuItems.begin() + ptrdiff_t(i), path);
        trim();
    }
    changed();
}

void TMRUFileList::AddItem(const std::string& path)
{
    const auto at = std::find(FMenuItems.begin(), FMenuItems.end(), path);
    if (at != FMenuItems.end()) {
        FMenuItems.erase(at);
        FMenuItems.insert(FMenuItems.begin(), path);
    } else {
        FMenuItems.push_back(path);
        trim();
    }
    changed();
}

void TMRUFileList::AddStrings(const std::vector<std::string>& paths)
{
    // Each AddItem would otherwise raise OnChange; held back, the batch raises it once at the end,
    // even when paths is empty.
    FInhibitUpdate = true;
    for (const std::string& p : paths) AddItem(p);
    FInhibitUpdate = false;
    changed();
}

void TMRUFileList::ReplaceItem(const std::string& oldPath, const std::string& newPath)
{
    const auto at = std::find(FMenuItems.begin(), FMenuItems.end(), oldPath);
    if (at == FMenuItems.end()) return;
    *at = newPath;
    changed();
}

void TMRUFileList::RemoveItem(const std::string& path)
{
    const auto at = std::find(FMenuItems.begin(), FMenuItems.end(), path);
    if (at == FMenuItems.end()) return;
    FMenuItems.erase(at);
    changed();
}

bool TMRUFileList::Load()
{
    if (AutoSaveName.empty() || AutoSaveKey.empty()) return false;
    // Cleared before the key is opened, so a key that cannot be opened leaves an empty list and
    // still gives true.
    FMenuItems.clear();
    if (auto key = platform::RegistryKey::Open(AutoSaveName + "\\" + AutoSaveKey, false)) {
        // By number, not by the order the store keeps its names in ("path10" sorts before "path2").
        for (size_t i = 0;; ++i) {
            const std::optional<std::string> p = key->ReadString(ValueName(i));
            if (!p) break;
            FMenuItems.push_back(*p);
        }
    }
    changed();
    return true;
}

bool TMRUFileList::Save() const
{
    if (AutoSaveName.empty() || AutoSaveKey.empty()) return false;
    auto key = platform::RegistryKey::Open(AutoSaveName + "\\" + AutoSaveKey, true);
    if (!key) return false;
    bool ok = true;
    // Going from five stored paths to three deletes path3 and path4, which Load would otherwise
    // read back. The call stands before "&& ok" so that one failure does not skip the remaining
    // deletions.
    for (size_t i = FMenuItems.size(); key->ValueExists(ValueName(i)); ++i) ok = key->DeleteValue(ValueName(i)) && ok;
    for (size_t i = 0; i < FMenuItems.size(); ++i) ok = key->WriteString(ValueName(i), FMenuItems[i]) && ok;
    return key->Flush() && ok;
}

std::string TMRUFileList::NumberedCaption(int32_t i, const std::string& path)
{
    std::string caption = "&" + std::to_string(i + 1) + " ";
    for (char c : path) {
        // Item 0 with path "a&b.txt" becomes "&1 a&&b.txt".
        if (c == '&') caption += '&';
        caption += c;
    }
    return caption;
}
