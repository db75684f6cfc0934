// The palette's operations on whole preset sets: load (replace or append), save, revert, and the
// question asked at exit for every changed set.
#include <cstdio>
#include <system_error>

#include "base/message_boxes.h"
#include "palette/tool_presets.h"

namespace {

constexpr const char* kSetNames[kPresetSetCount] = {"ブラシ集", "ペン先集", "色見本", "グラデーション集", "トーン集"};

}  // namespace

const char* TToolPresets::SetName(ePresetSet set) { return set < kPresetSetCount ? kSetNames[set] : ""; }

CPresetMngrBase& TToolPresets::mngr(ePresetSet set)
{
    switch (set) {
        case psBrushes: return FPenMtdMngr;
        case psNibs: return FPenNibMngr;
        case psSwatches: return FSwtMngr;
        case psGradients: return FGradMngr;
        default: return FToneMngr;
    }
}

const std::string& TToolPresets::SetPath(ePresetSet set) { return mngr(set).LastPath(); }
bool TToolPresets::SetModified(ePresetSet set) { return mngr(set).Modified(); }

void TToolPresets::stamp(ePresetSet set)
{
    const std::string& path = SetPath(set);
    std::error_code ec, ec2;
    SFileStamp st;
    st.path = path;
    st.time = std::filesystem::last_write_time(path, ec);
    st.size = std::filesystem::file_size(path, ec2);
    if (path.empty() || ec || ec2) FStamps[set].reset();
    else FStamps[set] = st;
}

bool TToolPresets::ChangedOnDisk(ePresetSet set)
{
    const std::string& path = SetPath(set);
    const std::optional<SFileStamp>& st = FStamps[set];
    std::error_code ec, ec2;
    const auto time = std::filesystem::last_write_time(path, ec);
    const auto size = std::filesystem::file_size(path, ec2);
    if (ec || ec2) return true;
    return !st || st->path != path || st->time != time || st->size != size;
}

bool TToolPresets::LoadSet(ePresetSet set, const std::string& path, bool append)
{
    bool ok = false;
    switch (set) {
        case psBrushes: ok = FPenMtdMngr.load(path, append); break;
        case psNibs: ok = FPenNibMngr.load(path, append); break;
        case psSwatches: ok = FSwtMngr.Load(path, append); break;
        case psGradients: ok = FGradMngr.load(path, append); break;
        case psTones: ok = FToneMngr.load(path, append); break;
    }
    // An append leaves the set's own file as it was read (when the set keeps that path).
    if (ok && SetPath(set) == path) stamp(set);
    return ok;
}

bool TToolPresets::SaveSet(ePresetSet set, const std::string& path)
{
    bool ok = false;
    switch (set) {
        case psBrushes: ok = FPenMtdMngr.save(path); break;
        case psNibs: ok = FPenNibMngr.save(path); break;
        case psSwatches: ok = FSwtMngr.Save(path); break;
        case psGradients: ok = FGradMngr.save(path); break;
        case psTones: ok = FToneMngr.save(path); break;
    }
    if (ok) stamp(set);
    return ok;
}

bool TToolPresets::SavePreset(ePresetSet set, bool overWrite, bool confirm, const SPresetAsk& ask)
{
    if (set >= kPresetSetCount) return false;
    const std::string last = SetPath(set);
    std::error_code ec;
    const bool exists = !last.empty() && std::filesystem::exists(last, ec);
    // A file another program (or the preset-file dialog) changed since is never overwritten
    // unasked: the question comes instead.
    if (overWrite && exists && !ChangedOnDisk(set)) return SaveSet(set, last);
    if (overWrite || confirm) {
        char text[256];
        std::snprintf(text, sizeof text, "\"%s\" は変更されています。\r保存しますか？", SetName(set));
        const int answer = ask.confirm ? ask.confirm(text) : ConfirmYesNoCancel(text);
        if (answer == mrNo) return true;
        if (answer != mrYes) return false;
    }
    std::string path = last;
    if (!ask.savePath || !ask.savePath(set, path) || path.empty()) return false;
    return SaveSet(set, path);
}

bool TToolPresets::CanClose(int saveAtQuit, const SPresetAsk& ask)
{
    if (saveAtQuit == 2) return true;
    const bool overWrite = saveAtQuit == 1;
    for (int i = 0; i < kPresetSetCount; ++i) {
        const ePresetSet set = ePresetSet(i);
        if (SetModified(set) && !SavePreset(set, overWrite, !overWrite, ask)) return false;
    }
    return true;
}
