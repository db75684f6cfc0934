// The palette's operations on whole preset sets: load (replace or append), save, revert, and the
// question asked at exit for every changed set.
#include <cstdio>
#include <system_error>

#include "base/message_boxes.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "brush/brush_set_file.h"
#include "brush/gradient_set_file.h"
#include "brush/nib_set_file.h"
#include "brush/preset_mngr.h"
#include "brush/tone_set_file.h"
#include "palette/tool_presets.h"

namespace {

// Indexed by ePresetSet, as is kSavedNames below, so both must keep the order of the enumeration.
constexpr const char* kSetNames[kPresetSetCount] = {"ブラシ集", "ペン先集", "色見本", "グラデーション集", "トーン集"};
// What a failed save calls each set, as the sets' own file operations do.
constexpr TResString kSavedNames[kPresetSetCount] = {rsBrushSetName, rsNibSetName, rsPaletteFileName,
                                                     rsGradientSetName, rsToneSetName};

}  // namespace

const char* TToolPresets::SetName(ePresetSet set) { return set < kPresetSetCount ? kSetNames[set] : ""; }

// A value outside the first four cases gets the tone manager, so there is always a manager to
// refer to.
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

// The error_code form makes a failed look at the file answer false instead of throwing.
bool TToolPresets::CanRevert(ePresetSet set)
{
    std::error_code ec;
    return SetModified(set) && !SetPath(set).empty() && std::filesystem::is_regular_file(SetPath(set), ec);
}

// Remembers path, time and size of the set's file as last read or written here. If either query
// fails the stamp is removed, which ChangedOnDisk later takes as changed.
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

// Doubt counts as a change: an unreadable file, a missing stamp or a stamp taken for another path
// all give true, so SavePreset asks before it overwrites.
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

// A set outside the list leaves ok false. The path is compared after loading, because stamp
// describes the file the manager names by then, not the argument.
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

int TToolPresets::WriteSet(ePresetSet set, const std::string& path, int& cause)
{
    const int rc = RunFileStep(
        [&] {
            switch (set) {
                case psBrushes: return WriteBrushSet(path, FPenMtdMngr);
                case psNibs: return WriteNibSet(path, FPenNibMngr);
                case psSwatches: return SaveSwatchPalette(FSwtMngr, path);
                case psGradients: return SaveGradientSet(path, FGradMngr);
                case psTones: return SaveToneSet(path, FToneMngr);
            }
            return 0;
        },
        cause);
    // Without a new stamp after writing, the set's own save would look to ChangedOnDisk like
    // another program's change.
    if (rc == 0) stamp(set);
    return rc;
}

std::string TToolPresets::SaveFailureText(ePresetSet set, const std::string& path, int code, int cause)
{
    return FileFailureText(rsSaveFailedFmt, LoadResString(kSavedNames[set]), code, path, cause);
}

bool TToolPresets::SaveSet(ePresetSet set, const std::string& path)
{
    // Past this point the set indexes kSavedNames, and WriteSet would report 0, a success, for a
    // set it does not know.
    if (set >= kPresetSetCount) return false;
    int cause = 0;
    const int rc = WriteSet(set, path, cause);
    if (rc != 0) ShowWarningMessage(SaveFailureText(set, path, rc, cause));
    return rc == 0;
}

// True means that closing may go on, not that the file was written: agreeing to lose the changes
// also gives true.
bool TToolPresets::SaveAtExit(ePresetSet set, const std::string& path, const SPresetAsk& ask)
{
    int cause = 0;
    const int rc = WriteSet(set, path, cause);
    if (rc == 0) return true;
    // One box says what failed and asks: the changes are lost, or the program stays open for the
    // person to save the set elsewhere or make its file writable.
    const std::string text = SaveFailureText(set, path, rc, cause) + "\r変更を保存せずに終了しますか？";
    return ask.closeUnsaved ? ask.closeUnsaved(text) : ConfirmMessage(text, eConfirmButtons::cbYesNo) == mrYes;
}

// Returns true when closing may go on. With overWrite, an existing file unchanged since its stamp
// is written at once; a missing or changed one leads to the question and then to a choice of path.
// With neither flag the question is skipped and the path is asked for directly.
bool TToolPresets::SavePreset(ePresetSet set, bool overWrite, bool confirm, const SPresetAsk& ask)
{
    if (set >= kPresetSetCount) return false;
    const std::string last = SetPath(set);
    std::error_code ec;
    const bool exists = !last.empty() && std::filesystem::exists(last, ec);
    // A file another program (or the preset-file dialog) changed since is never overwritten
    // unasked: the question comes instead.
    if (overWrite && exists && !ChangedOnDisk(set)) return SaveAtExit(set, last, ask);
    if (overWrite || confirm) {
        char text[256];
        std::snprintf(text, sizeof text, "\"%s\" は変更されています。\r保存しますか？", SetName(set));
        const int answer = ask.confirm ? ask.confirm(text) : ConfirmYesNoCancel(text);
        // No gives up the changes and lets closing continue; an answer other than yes or no, such
        // as cancel, stops it.
        if (answer == mrNo) return true;
        if (answer != mrYes) return false;
    }
    std::string path = last;
    // The callback starts from the set's last path and may replace it. Without a callback, or when
    // it declines or leaves the path empty, nothing is written and closing stops.
    if (!ask.savePath || !ask.savePath(set, path) || path.empty()) return false;
    return SaveAtExit(set, path, ask);
}

// A saveAtQuit of 2 drops changes unasked, 1 overwrites where it can, and other values ask for
// each changed set. The first refusal ends the loop, but sets already saved by then stay saved.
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
