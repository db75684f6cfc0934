/*
 * Answers, for each dialog kind, which filters to list, which extension to add and which file
 * names belong. The functions keep no state and are switches over the same enum, so a new kind or
 * format usually means editing several of them together. The save lists of GetFilters and
 * SaveExtensionForFilter are tied by position: the filter index of the dialog is a place in the
 * first and is looked up in the second. ReplaceExtension then puts the resulting extension on a
 * name.
 */
#include "shell/file_dialog_kinds.h"

#include "base/ascii_text.h"

namespace {

// The labels of the 1.1 formats below spell the name out themselves and do not follow a change
// here.
constexpr const char* kProduct = "Kestrova";

// The image entries several lists share.
SFileFilter Bmp() { return {"BMP", {"*.bmp"}}; }
SFileFilter Jpeg() { return {"JPEG", {"*.jpg", "*.jpeg", "*.jpe", "*.jif", "*.jfif", "*.jfi"}}; }
SFileFilter Png() { return {"PNG", {"*.png"}}; }
SFileFilter Psd() { return {"Photoshop", {"*.psd"}}; }
SFileFilter Kvi() { return {kProduct, {"*.kvi"}}; }

// A preset set of one kind: "Kestrova ブラシ集".
SFileFilter PresetSet(const char* word, const char* pattern)
{
    return {std::string(kProduct) + " " + word, {pattern}};
}

}  // namespace

// The kinds run from 0 without gaps, so a new enumerator needs kOpenFilterTypeCount raised with
// it, or it is refused here and in IsFilterExtension.
bool IsValidFilterType(int kind) { return kind >= 0 && kind < kOpenFilterTypeCount; }

bool IsSaveKind(TOpenFilterType kind)
{
    // This rests on the order of the enum: the save kinds from ofAllImagesW to ofShortCutW are
    // contiguous (9 to 17), while ofLayerImagesW (19) stands behind the open kind
    // ofDefaultPaletteR (18) and needs its own test.
    return (kind >= ofAllImagesW && kind <= ofShortCutW) || kind == ofLayerImagesW;
}

bool HasPreview(TOpenFilterType kind)
{
    switch (kind) {
        case ofAllImagesR: case ofGeneralImagesR: case ofEventsR: case ofAllImagesW: case ofGeneralImagesW:
        case ofEventsW: case ofLayerImagesW:
            return true;
        default:
            return false;
    }
}

// The order of entries matters for save kinds, because SaveExtensionForFilter counts in the same
// order. A value outside the enum matches no case and gives an empty list.
std::vector<SFileFilter> GetFilters(TOpenFilterType kind)
{
    const std::string events = std::string(kProduct) + " イベント";
    switch (kind) {
        case ofAllImagesR:
            // The combined entry repeats the patterns of the single entries before it, so a format
            // added to one must be added to the other.
            return {Kvi(), {"Kestrova1.1", {"*.wpb"}}, Bmp(), Jpeg(), Png(), Psd(),
                    {"すべての画像", {"*.kvi", "*.wpb", "*.bmp", "*.jpg", "*.jpeg", "*.jpe", "*.jif", "*.jfif",
                                    "*.jfi", "*.png", "*.psd"}},
                    {"すべてのファイル", {"*"}}};
        // Entry n here must stay entry n of the pick list in SaveExtensionForFilter: JPEG is third
        // in both.
        case ofAllImagesW: return {Kvi(), Bmp(), Jpeg(), Png(), Psd()};
        case ofGeneralImagesR:
        case ofGeneralImagesW: return {Bmp(), Jpeg(), Png()};
        case ofEventsR:
            return {{std::string(kProduct) + "5 イベント", {"*.ke5", "*.jxe"}},
                    {std::string(kProduct) + "4 イベント", {"*.ke4", "*.jx4"}},
                    {std::string(kProduct) + "3 イベント", {"*.ke3", "*.jx3"}},
                    {std::string(kProduct) + "2.2 イベント", {"*.kes"}},
                    {"Kestrova1.1 イベント", {"*.wpe"}},
                    {"すべてのイベント", {"*.wpe", "*.kes", "*.ke3", "*.jx3", "*.ke4", "*.ke5", "*.jx4", "*.jxe"}}};
        case ofEventsW: return {{std::string(kProduct) + "5 イベント", {"*.ke5", "*.jxe"}}};
        case ofPenMethodsR:
        case ofPenMethodsW: return {PresetSet("ブラシ集", "*.pmt")};
        case ofPenShapesR:
        case ofPenShapesW: return {PresetSet("ペン先集", "*.psh")};
        case ofGradientsR:
        case ofGradientsW: return {PresetSet("グラデーション集", "*.kgs")};
        case ofScreenTonesR:
        case ofScreenTonesW: return {PresetSet("トーン集", "*.kts")};
        case ofShortCutR:
        case ofShortCutW: return {PresetSet("ショートカット集", "*.ksl")};
        case ofColorPalettesR:
            return {PresetSet("パレット", "*.kpl"), {"Adobe 色見本", {"*.aco"}}, {"Painter カラーセット", {"*.pcs", "*.txt"}},
                    {"すべてのパレット", {"*.kpl", "*.aco", "*.pcs", "*.txt"}}};
        // Unlike the open list, this has no combined entry, since a saved file needs one definite
        // format.
        case ofColorPalettesW:
            return {PresetSet("パレット", "*.kpl"), {"Adobe 色見本", {"*.aco"}}, {"Painter カラーセット", {"*.pcs", "*.txt"}}};
        case ofDefaultPaletteR: return {PresetSet("パレット", "*.kpl")};
        case ofLayerImagesW: return {Bmp(), Png()};
        case ofCursorR: return {{"カーソル", {"*.cur"}}};
    }
    return {};
}

// Open and save kinds of the same content share a case. The result has no dot, whereas
// SaveExtensionForFilter returns one with it.
std::string GetDefaultExtension(TOpenFilterType kind)
{
    switch (kind) {
        case ofAllImagesR: case ofAllImagesW: return "kvi";
        case ofGeneralImagesR: case ofGeneralImagesW: case ofLayerImagesW: return "bmp";
        // Recordings are written in the newest version, whose files carry ".ke5".
        case ofEventsR: case ofEventsW: return "ke5";
        case ofPenMethodsR: case ofPenMethodsW: return "pmt";
        case ofPenShapesR: case ofPenShapesW: return "psh";
        case ofColorPalettesR: case ofColorPalettesW: case ofDefaultPaletteR: return "kpl";
        case ofGradientsR: case ofGradientsW: return "kgs";
        case ofScreenTonesR: case ofScreenTonesW: return "kts";
        case ofShortCutR: case ofShortCutW: return "ksl";
        case ofCursorR: return "cur";
    }
    return {};
}

std::string SaveExtensionForFilter(TOpenFilterType kind, int filterIndex)
{
    // Counts from 1 as the dialog does: index 3 with the ofAllImagesW list passes ".kvi" and
    // ".bmp" and returns ".jpg". Zero, a negative index or one past the end matches nothing and
    // gives an empty string.
    auto pick = [filterIndex](std::initializer_list<const char*> exts) -> std::string {
        int i = 1;
        for (const char* e : exts)
            if (i++ == filterIndex) return e;
        return {};
    };
    switch (kind) {
        case ofAllImagesW: return pick({".kvi", ".bmp", ".jpg", ".png", ".psd"});
        case ofGeneralImagesW: return pick({".bmp", ".jpg", ".png"});
        // Kinds with a single filter return their extension whatever the index is.
        case ofEventsW: return ".ke5";
        case ofPenMethodsW: return ".pmt";
        case ofPenShapesW: return ".psh";
        case ofGradientsW: return ".kgs";
        case ofScreenTonesW: return ".kts";
        case ofShortCutW: return ".ksl";
        case ofColorPalettesW: return pick({".kpl", ".aco", ".pcs"});
        case ofLayerImagesW: return pick({".bmp", ".png"});
        default: return {};
    }
}

bool IsFilterExtension(const std::string& ext, TOpenFilterType kind)
{
    // The kind is checked before the text is touched, so a number cast from outside the enum is
    // simply no match.
    if (!IsValidFilterType(kind)) return false;
    std::string e = AsciiLowered(ext);
    // Brings both spellings to one form: "JPG" becomes "jpg" and then ".jpg". An empty extension
    // stays empty and matches no list.
    if (!e.empty() && e[0] != '.') e.insert(e.begin(), '.');
    auto any = [&e](std::initializer_list<const char*> list) {
        for (const char* x : list)
            if (e == x) return true;
        return false;
    };
    // These lists are written out apart from the patterns in GetFilters, so a new format has to be
    // entered in both places.
    switch (kind) {
        case ofAllImagesR: case ofAllImagesW:
            return any({".kvi", ".wpb", ".bmp", ".jpg", ".jpeg", ".jpe", ".jif", ".jfif", ".jfi", ".png", ".psd"});
        case ofGeneralImagesR: case ofGeneralImagesW:
            return any({".bmp", ".jpg", ".jpeg", ".jpe", ".jif", ".jfif", ".jfi", ".png", ".psd"});
        // Every extension a recording is read under, the newest version's included.
        case ofEventsR: return any({".wpe", ".kes", ".ke3", ".jx3", ".ke4", ".jx4", ".ke5", ".jxe"});
        case ofEventsW: return any({".ke5", ".jxe"});
        case ofPenMethodsR: case ofPenMethodsW: return e == ".pmt";
        case ofPenShapesR: case ofPenShapesW: return e == ".psh";
        case ofColorPalettesR: case ofColorPalettesW: return any({".kpl", ".aco", ".pcs", ".txt"});
        case ofDefaultPaletteR: return e == ".kpl";
        case ofGradientsR: case ofGradientsW: return e == ".kgs";
        case ofScreenTonesR: case ofScreenTonesW: return e == ".kts";
        case ofShortCutR: case ofShortCutW: return e == ".ksl";
        case ofLayerImagesW: return any({".bmp", ".png"});
        case ofCursorR: return any({".cur", ".ani"});
    }
    return false;
}

std::string ReplaceExtension(const std::string& name, const std::string& ext)
{
    const auto sep = name.find_last_of('/');
    const auto dot = name.rfind('.');
    // A dot counts as the start of an extension only inside the last path component and not as its
    // first character. With ".png", "a.b/c" becomes "a.b/c.png", "dir/.x" becomes "dir/.x.png" and
    // "a.tar.gz" becomes "a.tar.png".
    const bool hasExt = dot != std::string::npos && (sep == std::string::npos || dot > sep) && dot > 0 &&
                        (sep == std::string::npos || dot > sep + 1);
    return (hasExt ? name.substr(0, dot) : name) + ext;
}
