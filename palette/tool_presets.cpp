/*
 * Fills the five preset sets at start-up and picks a brush for a paint mode. LoadDefaults passes
 * each set through LoadOrBuiltIn, which judges a load by whether it raised a warning, and then
 * stamps the sets. BrushFor and BrushAt only read the brush set and hand the caller a newly built
 * parameter object.
 */
#include "palette/tool_presets.h"

#include <functional>

#include "base/warning.h"

namespace {

// Runs one default load; when it warned (a damaged or partly read file), the set is made again
// from the built-in values, and everything it said becomes one warning.
bool LoadOrBuiltIn(const std::function<void()>& load, const std::function<void()>& builtIn)
{
    bool fellBack = false;
    CWarningGather gather;
    {
        // The batch covers the load alone and ends with this block, so its verdict is copied out
        // first. The gather outside it lives on through the built-in step.
        CWarningBatch batch;
        load();
        fellBack = batch.raised();
    }
    if (fellBack) builtIn();
    return fellBack;
}

}  // namespace

TToolPresets::TToolPresets() = default;

int TToolPresets::LoadDefaults()
{
    // Each call adds 0 or 1, so the result lies between 0 and 5.
    int fellBack = 0;
    fellBack += LoadOrBuiltIn([this] { FPenMtdMngr.loadDefault(true); },
                              [this] {
                                  FPenMtdMngr.reset();
                                  FPenMtdMngr.makeDefault();
                              });
    fellBack += LoadOrBuiltIn([this] { FPenNibMngr.loadDefault(true); },
                              [this] {
                                  FPenNibMngr.reset();
                                  FPenNibMngr.makeDefault();
                              });
    fellBack += LoadOrBuiltIn([this] { FSwtMngr.LoadDefault(true); },
                              [this] {
                                  while (FSwtMngr.ItemCount() > 0) FSwtMngr.DeleteItem(0);
                                  // The loop has emptied the list, so the built-in swatches start
                                  // from nothing, whatever a partial load left.
                                  FSwtMngr.MakeDefault();
                              });
    fellBack += LoadOrBuiltIn([this] { FGradMngr.loadDefault(true); },
                              [this] {
                                  FGradMngr.reset();
                                  FGradMngr.makeDefault();
                              });
    fellBack += LoadOrBuiltIn([this] { FToneMngr.loadDefault(true); },
                              [this] {
                                  FToneMngr.reset();
                                  FToneMngr.makeDefault();
                              });
    // Runs after all the loads and also covers sets that fell back.
    for (int i = 0; i < kPresetSetCount; ++i) stamp(ePresetSet(i));
    return fellBack;
}

std::unique_ptr<TPaintParam> TToolPresets::BrushFor(uint8_t mode) const
{
    // The set's current brush is the one its lists show selected for its mode.
    if (auto current = BrushAt(FPenMtdMngr.getCurIndex(), mode)) return current;
    // Searches in index order, so the lowest usable preset of the mode wins; one that cannot be
    // built is passed over.
    for (int i = 0; i < FPenMtdMngr.Count(); ++i)
        if (auto param = BrushAt(i, mode)) return param;
    return nullptr;
}

std::unique_ptr<TPaintParam> TToolPresets::BrushAt(int index, uint8_t mode) const
{
    const CPenMethodObj* p = FPenMtdMngr.getObj(index);
    uint8_t m;
    // The order matters: p is dereferenced only once known non-null, and m is read only after the
    // conversion succeeded.
    if (p == nullptr || !PenMethodObjToPaintMode(*p, m) || m != mode) return nullptr;
    bool ok = false;
    auto param = std::make_unique<TPaintParam>(p, ok);
    // The built object must report the mode too. The explicit move is needed because a unique_ptr
    // inside a conditional expression would otherwise be copied, which does not compile.
    return ok && param->Mode() == mode ? std::move(param) : nullptr;
}
