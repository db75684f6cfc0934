// What every preset manager (brushes, nibs, tones and patterns, gradients, swatches) has in
// common: a Modified flag whose every write raises OnChange, the path of the set file last loaded
// or saved (raising OnChange only when it changes), the messages of a failed load or save, and
// where the default set comes from at start.
#pragma once

#include <functional>
#include <string>

#include "base/resource_strings.h"

class CPresetMngrBase {
public:
    CPresetMngrBase() = default;
    CPresetMngrBase(const CPresetMngrBase&) = delete;
    CPresetMngrBase& operator=(const CPresetMngrBase&) = delete;

    bool Modified() const { return FModified; }
    // List views redraw on every write, so the event fires also when the value stays.
    void setModified(bool v);
    const std::string& LastPath() const { return FLastPath; }
    void setLastPath(const std::string& path);
    void setOnChange(std::function<void()> fn) { FOnChange = std::move(fn); }

protected:
    ~CPresetMngrBase() = default;
    void changed() const
    {
        if (FOnChange) FOnChange();
    }
    // Without the event: after built-in defaults, and where a file routine stores its path.
    void clearModifiedQuietly() { FModified = false; }
    void setLastPathQuietly(const std::string& path) { FLastPath = path; }
    void detachOnChange() { FOnChange = nullptr; }

private:
    bool FModified = false;
    std::string FLastPath;
    std::function<void()> FOnChange;
};

// Runs a file step (a set file's read or write) and gives its code; where that is not 0, cause is
// the system's cause of the failure (errno, 0 for none), else 0.
int RunFileStep(const std::function<int()>& step, int& cause);

// Runs the read (or write) of the set file at path and tells of a failure through the warning box:
// "%sの読み込みに失敗しました (err=%d)" (or "%sの保存に失敗しました (err=%d)") with the set's name and
// the code, then the file and the cause (FileFailureText). Both return whether the code is 0.
bool ReportPresetLoad(TResString setName, const std::string& path, const std::function<int()>& read);
bool ReportPresetSave(TResString setName, const std::string& path, const std::function<int()>& write);
// "%d個の%sが読み込めませんでした" when fewer items were read than a file announced.
void ReportItemsNotLoaded(TResString setName, int missing);

// The set file a manager loads at start, following the profile: the file its field names when
// that exists; else the field becomes "default" + extension in the preset folder, which is taken
// when it exists; else, for an installed program whose preset folder beside the program holds
// that file, the file is copied into the preset folder (never over an existing one; the copy is
// writable by its owner, whatever the shipped file's mode) and taken. Empty when there is none
// (the field then names the preset folder's default file).
std::string FindDefaultPresetFile(std::string& profileField, const char* defaultFileName);

// loadDefault of the nib, tone, gradient and swatch sets: the file FindDefaultPresetFile names is
// loaded (replacing); when nothing could be loaded the built-in set is made (with make), the
// profile's field is cleared and the manager's last path emptied. True when a set was loaded or
// made.
bool LoadDefaultPresetSet(CPresetMngrBase& mngr, std::string& profileField, const char* defaultFileName, bool make,
                          const std::function<bool(const std::string&)>& load, const std::function<bool()>& makeDefault);

// The preset folder beside the program, where the shipped default sets lie.
std::string ShippedPresetFolder();
