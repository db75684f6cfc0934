// The palette's five preset sets (brushes, nibs, swatches, gradients, screen tones) and how they
// are loaded when the palette starts: each from its default set file, and, when that file cannot
// be read whole, from the built-in set instead, with one warning for the set. Start-up goes on
// whatever the files hold. Headless.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "brush/grad_mngr.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"

// The five sets in the order the exit question visits them.
enum ePresetSet : uint8_t { psBrushes, psNibs, psSwatches, psGradients, psTones };
inline constexpr int kPresetSetCount = 5;

// What the exit question needs of the person: the Yes/No/Cancel answer (mrYes, mrNo, mrCancel) to
// a question, and a path from the save dialog (false when cancelled).
struct SPresetAsk {
    std::function<int(const std::string& question)> confirm;
    std::function<bool(ePresetSet set, std::string& path)> savePath;
    // A set that could not be written at exit: the text names the set, its file and the cause and
    // asks whether to close without it; true closes, false keeps the program open. Unset: the
    // question in a Yes/No box.
    std::function<bool(const std::string& text)> closeUnsaved;
};

class TToolPresets {
public:
    TToolPresets();
    TToolPresets(const TToolPresets&) = delete;
    TToolPresets& operator=(const TToolPresets&) = delete;

    CPenMethodMngr& PenMtdMngr() { return FPenMtdMngr; }
    CPenShapeMngr& PenNibMngr() { return FPenNibMngr; }
    TSwatchMngr& SwtMngr() { return FSwtMngr; }
    CGradMngr& GradMngr() { return FGradMngr; }
    const CGradMngr& GradMngr() const { return FGradMngr; }
    CToneMngr& ToneMngr() { return FToneMngr; }

    // Loads the five default sets; the number of sets that fell back to the built-in one.
    int LoadDefaults();
    // ---- whole sets (preset_sets.cpp) ----
    // The set's display name ("ブラシ集", ...).
    static const char* SetName(ePresetSet set);
    // Loads a set file, replacing or appending; a failure is shown with its code (false).
    bool LoadSet(ePresetSet set, const std::string& path, bool append);
    // Writes the set to path; a failure is shown with its code, the file and the cause (false).
    bool SaveSet(ePresetSet set, const std::string& path);
    // Reverts a set to the file it was last loaded from or saved to.
    bool RevertSet(ePresetSet set) { return LoadSet(set, SetPath(set), false); }
    const std::string& SetPath(ePresetSet set);
    bool SetModified(ePresetSet set);
    // A revert has something to take back: the set was changed and its file is there.
    bool CanRevert(ePresetSet set);
    // The set's file changed on disk (or went) since this palette last loaded or saved it.
    bool ChangedOnDisk(ePresetSet set);
    // One changed set at exit: written over its file without asking when overWrite and that file
    // is still the one this palette last read or wrote; otherwise asked about ("No" keeps it
    // unsaved and lets the program close) and saved where the dialog says. A set that cannot be
    // written is told about once, and the person closes without it or stays (closeUnsaved): a
    // file nobody may write never keeps the program from closing. False stops closing.
    bool SavePreset(ePresetSet set, bool overWrite, bool confirm, const SPresetAsk& ask);
    // Asked before the program closes, following saveAtQuit (0 ask, 1 overwrite, 2 neither).
    bool CanClose(int saveAtQuit, const SPresetAsk& ask);

    // A brush of the mode from the brush set (the set's current brush when it is of that mode, else
    // its first preset of the mode), nullptr when the set has none.
    std::unique_ptr<TPaintParam> BrushFor(uint8_t mode) const;

private:
    // The brush at a set index when it is of the mode, else nullptr.
    std::unique_ptr<TPaintParam> BrushAt(int index, uint8_t mode) const;
    CPresetMngrBase& mngr(ePresetSet set);
    void stamp(ePresetSet set);
    // Writes the set without a word: the set file's code (0 when written), with the system's cause
    // of a failure in cause (0 for none).
    int WriteSet(ePresetSet set, const std::string& path, int& cause);
    // "<set>の保存に失敗しました (err=<code>)" and, on a line of its own, the file and the cause.
    static std::string SaveFailureText(ePresetSet set, const std::string& path, int code, int cause);
    bool SaveAtExit(ePresetSet set, const std::string& path, const SPresetAsk& ask);

    // What each set's file was when this palette last read or wrote it.
    struct SFileStamp {
        std::string path;
        std::filesystem::file_time_type time;
        uintmax_t size = 0;
    };
    std::array<std::optional<SFileStamp>, kPresetSetCount> FStamps;
    CPenMethodMngr FPenMtdMngr;
    CPenShapeMngr FPenNibMngr;
    TSwatchMngr FSwtMngr;
    CGradMngr FGradMngr{false};
    CToneMngr FToneMngr;
};
