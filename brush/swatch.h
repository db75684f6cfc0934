// The colour swatches of the swatch pane: an ordered list of named colours and the grid the pane
// lays them out in, loaded from and saved to palette files (palette_file.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/preset_mngr.h"
#include "image/geometry.h"

class TSwatchItem {
public:
    TSwatchItem(uint32_t color, std::string name) : Color(color), Name(std::move(name)) {}
    uint32_t Color;  // TColor32: blue in the low byte
    std::string Name;
};

class TSwatchMngr : public CPresetMngrBase {
public:
    static constexpr int kDefaultCount = 256;

    TSwatchMngr() = default;
    ~TSwatchMngr();

    int ItemCount() const { return static_cast<int>(FList.size()); }
    bool IsValidIndex(int idx) const { return idx >= 0 && idx < ItemCount(); }
    const TSwatchItem& GetItem(int idx) const { return *FList[size_t(idx)]; }
    sSize ItemSize;    // cell width and height in pixels
    sSize RepeatSize;  // columns and rows of the grid

    // A copy of the item at idx, appended for an index outside the list; the set is modified.
    bool InsertItem(int idx, uint32_t color);
    bool InsertItem(int idx, const TSwatchItem& item);
    bool DeleteItem(int idx);
    // The 256 built-in colours, not marking the set modified.
    bool MakeDefault();

    // The palette file at path (its kind by extension); a failure is shown with its code.
    bool Load(const std::string& path, bool append);
    bool Save(const std::string& path);
    bool LoadDefault(bool make);

private:
    std::vector<std::unique_ptr<TSwatchItem>> FList;
};

// The code of a palette load or save: 0, or 1 out of memory, 3 exception, 4 missing file, 15 no
// palette extension, 37 nothing read or nothing to write, 48 a colour not taken, 64 a failed write.
int LoadSwatchPalette(TSwatchMngr& mngr, const std::string& path, bool append);
int SaveSwatchPalette(TSwatchMngr& mngr, const std::string& path);
