/*
 * Keeps an ordered list of swatches that it owns and moves their colours to and from palette
 * files. Changes pass through InsertItem and DeleteItem, which mark the set modified, so
 * MakeDefault and the palette load settle that mark after their last insertion. The two palette
 * functions answer with a result code, which Load and Save pass on to the reporting helpers.
 */
#include "brush/swatch.h"

#include <filesystem>
#include <system_error>

#include "base/profile.h"
#include "brush/palette_file.h"
#include "brush/preset_file.h"

namespace {

// A 3-bit value spread over 8 bits, so that 7 gives 255.
uint32_t Spread3(uint32_t v) { return (v << 5) | (v << 2) | (v >> 1); }

}  // namespace

TSwatchMngr::~TSwatchMngr()
{
    detachOnChange();
    FList.clear();
}

bool TSwatchMngr::InsertItem(int idx, uint32_t color)
{
    return InsertItem(idx, TSwatchItem(color, LoadResString(rsSwatchUndefinedName)));
}

// An index equal to the item count is not valid and so appends, which is the same place. The
// caller's item stays its own.
bool TSwatchMngr::InsertItem(int idx, const TSwatchItem& item)
{
    const size_t before = FList.size();
    auto copy = std::make_unique<TSwatchItem>(item);
    if (IsValidIndex(idx))
        FList.insert(FList.begin() + idx, std::move(copy));
    else
        FList.push_back(std::move(copy));
    setModified(true);
    return FList.size() > before;
}

bool TSwatchMngr::DeleteItem(int idx)
{
    if (!IsValidIndex(idx)) return false;
    FList.erase(FList.begin() + idx);
    setModified(true);
    return true;
}

// Four blue, eight green and eight red levels make 4 x 8 x 8 = 256 colours; red level 5 becomes
// 160 | 20 | 2 = 182. They are appended, so items already in the list stay in front.
bool TSwatchMngr::MakeDefault()
{
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t g = 0; g < 8; ++g)
            for (uint32_t r = 0; r < 8; ++r)
                if (!InsertItem(ItemCount(), (i * 85) | Spread3(g) << 8 | Spread3(r) << 16)) return false;
    clearModifiedQuietly();
    return true;
}

int LoadSwatchPalette(TSwatchMngr& mngr, const std::string& path, bool append)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return kKviFileMissing;
    const ePaletteKind kind = PaletteKindOfPath(path);
    if (kind == pkNone) return kKviWrongFormat;
    return RunChunkStep([&]() -> int {
        std::vector<uint32_t> colours;
        // Read into a separate vector before anything is deleted, so a palette that yields no
        // colours leaves the old swatches in the list.
        if (ReadPalette(path, kind, colours, mngr.ItemSize, mngr.RepeatSize) <= 0) return kPresetNothing;
        if (!append)
            while (mngr.ItemCount() > 0) mngr.DeleteItem(mngr.ItemCount() - 1);
        for (uint32_t c : colours)
            if (!mngr.InsertItem(-1, c)) return kPresetRefused;
        mngr.setLastPath(path);
        // Must follow the insertions, which set the mark themselves: a replaced list matches its
        // file, an appended one does not.
        mngr.setModified(append);
        return kKviOk;
    });
}

int SaveSwatchPalette(TSwatchMngr& mngr, const std::string& path)
{
    const ePaletteKind kind = PaletteKindOfPath(path);
    if (kind == pkNone) return kKviWrongFormat;
    if (mngr.ItemCount() == 0) return kPresetNothing;
    return RunChunkStep([&]() -> int {
        std::vector<uint32_t> colours;
        // Only colours go to the writers; the item names are not saved.
        for (int i = 0; i < mngr.ItemCount(); ++i) colours.push_back(mngr.GetItem(i).Color);
        bool ok;
        if (kind == pkKpl)
            ok = WriteKplPalette(path, colours, mngr.ItemSize, mngr.RepeatSize);
        else if (kind == pkAco)
            ok = WriteAcoSwatches(path, colours);
        else
            ok = WriteTextPalette(path, colours, mngr.ItemSize, mngr.RepeatSize, kind == pkTxt);
        if (!ok) return kPresetWriteFailed;
        mngr.setLastPath(path);
        mngr.setModified(false);
        return kKviOk;
    });
}

bool TSwatchMngr::Load(const std::string& path, bool append)
{
    return ReportPresetLoad(rsSwatchName, path, [&] { return LoadSwatchPalette(*this, path, append); });
}

bool TSwatchMngr::Save(const std::string& path)
{
    return ReportPresetSave(rsPaletteFileName, path, [&] { return SaveSwatchPalette(*this, path); });
}

bool TSwatchMngr::LoadDefault(bool make)
{
    return LoadDefaultPresetSet(*this, AppProfile().palFile, "default.kpl", make,
                                [this](const std::string& path) { return Load(path, false); },
                                [this] { return MakeDefault(); });
}
