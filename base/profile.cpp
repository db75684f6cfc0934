/*
 * Loads the settings from the store's subkeys into a CAppProfile and saves them back. Each subkey
 * has a Bind function that names its values; run with a Reader it fills the fields from the store
 * or from defaults, run with a Writer it stores the fields. LoadAppProfile first lets
 * InitAppProfile find the folders and the locale, since several defaults are taken from them, and
 * then reads the subkeys. Values that need limits are clamped inside the Bind functions as they
 * are loaded. Floating windows are handled apart from the Binder, because their number varies and
 * old entries have to be deleted.
 */
#include "base/profile.h"

#include "base/resource_strings.h"
#include "base/warning.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/system_info.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

ProfileSaveHook g_saveHook = nullptr;

// One routine lists each subkey's values; a reader and a writer walk the same list, so a value
// can never be loaded under one name and saved under another.
class Binder {
public:
    virtual ~Binder() = default;
    virtual void Int(const char* name, int32_t& field, int32_t def) = 0;
    virtual void Bool(const char* name, bool& field, bool def) = 0;
    virtual void Float(const char* name, float& field, float def) = 0;
    virtual void Str(const char* name, std::string& field, const std::string& def) = 0;
    void Color(const char* name, sBGRA& field, uint32_t def)
    {
        // Carries the pixel word through the signed Int with its bits unchanged: the default
        // 0x80000000 passes as -2147483648 and comes back as 0x80000000. While saving, the field
        // is simply assigned its own value again.
        int32_t word = int32_t(field.all);
        Int(name, word, int32_t(def));
        field.all = uint32_t(word);
    }
    virtual bool Loading() const = 0;
};

// Missing values, values of another kind and a key that could not be opened all give the
// field's default.
class Reader final : public Binder {
public:
    // The key is not owned and must outlive the Reader. It may be null, and each read then falls
    // to its default.
    explicit Reader(const platform::RegistryKey* key) : key_(key) {}
    void Int(const char* name, int32_t& field, int32_t def) override
    {
        const auto v = key_ ? key_->ReadInt(name) : std::nullopt;
        field = v ? *v : def;
    }
    void Bool(const char* name, bool& field, bool def) override
    {
        const auto v = key_ ? key_->ReadInt(name) : std::nullopt;
        field = v ? *v != 0 : def;
    }
    void Float(const char* name, float& field, float def) override
    {
        // Stored as an 8-byte double; any other length is not this value.
        const auto v = key_ ? key_->ReadBinary(name) : std::nullopt;
        if (v && v->size() == sizeof(double)) {
            double d;
            std::memcpy(&d, v->data(), sizeof d);  // little-endian host
            field = float(d);
        } else {
            field = def;
        }
    }
    void Str(const char* name, std::string& field, const std::string& def) override
    {
        const auto v = key_ ? key_->ReadString(name) : std::nullopt;
        field = v ? *v : def;
    }
    bool Loading() const override { return true; }

private:
    const platform::RegistryKey* key_;
};

class Writer final : public Binder {
public:
    explicit Writer(platform::RegistryKey& key) : key_(key) {}
    // The defaults are ignored: the current field is written even when it equals its default, so a
    // later change of a default in the code does not reach a store that already holds the value.
    void Int(const char* name, int32_t& field, int32_t) override { key_.WriteInt(name, field); }
    void Bool(const char* name, bool& field, bool) override { key_.WriteInt(name, field ? 1 : 0); }
    void Float(const char* name, float& field, float) override
    {
        const double d = field;
        std::vector<uint8_t> bytes(sizeof d);
        std::memcpy(bytes.data(), &d, sizeof d);
        key_.WriteBinary(name, bytes);
    }
    void Str(const char* name, std::string& field, const std::string&) override { key_.WriteString(name, field); }
    bool Loading() const override { return false; }
    platform::RegistryKey& key() { return key_; }

private:
    platform::RegistryKey& key_;
};

std::string Numbered(const char* prefix, int n, const char* suffix)
{
    return std::string(prefix) + std::to_string(n) + suffix;
}

void BindFileIO(Binder& b, CAppProfile& p)
{
    // Written at exit; read, it names the program folder that wrote the settings.
    std::string app = p.appPath;
    // The copy keeps p.appPath, found by InitAppProfile, from being replaced by the stored folder,
    // which is only passed on to ForgetOtherProgramsPresets below.
    b.Str("appPath", app, "");
    // These defaults come from folders InitAppProfile has set, so on a first run each path starts
    // at the documents folder or the preset folder.
    b.Str("loadPath", p.loadPath, p.documentPath);
    b.Str("savePath", p.savePath, p.documentPath);
    b.Str("eventPath", p.eventPath, p.documentPath);
    b.Str("palPath", p.palPath, p.presetPath);
    b.Str("palFile", p.palFile, "");
    b.Str("tonePath", p.tonePath, p.presetPath);
    b.Str("toneFile", p.toneFile, "");
    b.Str("gradPath2", p.gradPath, p.presetPath);
    b.Str("gradFile2", p.gradFile, "");
    b.Str("penPath", p.penPath, p.presetPath);
    b.Str("nibFile", p.nibFile, "");
    b.Str("brushFile", p.brushFile, "");
    b.Int("FileIODir", p.FileIODir, 1);
    b.Int("pictLoadExtIdx", p.pictLoadExtIdx, 1);
    b.Int("eventLoadExtIdx", p.eventLoadExtIdx, 1);
    b.Bool("silentFileIO", p.silentFileIO, true);
    b.Bool("jpegUseProgressive", p.jpegUseProgressive, false);
    b.Bool("jpegUseSmooth", p.jpegUseSmooth, false);
    b.Int("jpegValSmooth", p.jpegValSmooth, 0);
    b.Int("jpegQType", p.jpegQType, 1);
    b.Int("jpegQuality", p.jpegQuality, 90);
    b.Int("jpegQVHigh", p.jpegQVHigh, 100);
    b.Int("jpegQHigh", p.jpegQHigh, 90);
    b.Int("jpegQStd", p.jpegQStd, 75);
    b.Int("jpegQLow", p.jpegQLow, 50);
    if (b.Loading()) {
        int32_t flags = 0;
        b.Int("psdSaveFlags", flags, 0);
        p.psdSaveFlags = flags;
        p.psdSaveVer = 6;  // the stored value is never taken
        p.jpegValSmooth = std::clamp(p.jpegValSmooth, 0, 100);
        p.jpegQType = std::clamp(p.jpegQType, 0, 4);
        for (int32_t* q : {&p.jpegQuality, &p.jpegQVHigh, &p.jpegQHigh, &p.jpegQStd, &p.jpegQLow})
            *q = std::clamp(*q, 0, 100);
        // Done last, because it tests the file and folder fields read above against the stored
        // program folder.
        ForgetOtherProgramsPresets(p, app);
    } else {
        b.Int("psdSaveVer", p.psdSaveVer, 6);
    }
}

void BindConfig(Binder& b, CAppProfile& p)
{
    b.Int("appVerID", p.appVerID, 0);
    if (b.Loading()) {
        // Loading takes the code page and locale of the run that last saved, or the present ones
        // if none are stored, so on a first run they equal curCP and localeID. Saving writes the
        // present ones, through copies, and leaves lastCP and lastLCID as they were loaded.
        b.Int("lastCP", p.lastCP, int32_t(p.curCP));
        b.Int("lastLCID", p.lastLCID, int32_t(p.localeID));
    } else {
        int32_t cp = int32_t(p.curCP), lcid = int32_t(p.localeID);
        b.Int("lastCP", cp, 0);
        b.Int("lastLCID", lcid, 0);
    }
    b.Int("gridW", p.gridSizeW, 32);
    b.Int("gridH", p.gridSizeH, 32);
    b.Int("undoMax", p.undoMax, 100);
    b.Int("fillLimit", p.fillLimit, 60);
    b.Int("fillTarget", p.fillTarget, 0);
    b.Int("wandLimit", p.wandLimit, 60);
    b.Int("wandTarget", p.wandTarget, 0);
    b.Bool("fillAntiAlias", p.fillAntiAlias, true);
    b.Bool("wandAntiAlias", p.wandAntiAlias, true);
    b.Bool("fillAspectRock", p.fillAspectRock, false);
    b.Bool("fillCenter", p.fillCenter, false);
    b.Bool("selectAspectRock", p.selectAspectRock, false);
    b.Bool("selectCenter", p.selectCenter, false);
    b.Int("gradType", p.gradType, 0);
    b.Int("gradMap", p.gradMap, 0);
    b.Int("gradRep", p.gradRep, 0);
    b.Int("gradRepCnt", p.gradRepCnt, 1);
    b.Bool("ignoreTablet", p.ignoreTablet, false);
    b.Int("eventWait", p.eventWait, 0);
    b.Int("tabletType", p.tabletType, 0);
    // The stored names are fixed by what existing stores hold, not by the field names:
    // UseRBtnPicker is kept as "useRBtnColPicker" and UseOldShortCut as "ShortcutMode". Renaming a
    // string here would lose the saved setting and return it to its default.
    b.Bool("useRBtnColPicker", p.UseRBtnPicker, true);
    b.Bool("useAutoScroll", p.useAutoScroll, true);
    b.Bool("rgbPalBarFixed", p.rgbPalBarFixed, true);
    b.Bool("useZoomAntialias", p.useZoomAntialias, true);
    b.Bool("useFilePreview", p.useFilePreview, true);
    b.Bool("showScrollBar", p.showScrollBar, true);
    b.Bool("titleFullpath", p.titleFullpath, false);
    b.Int("mouseMBtnFunc", p.mouseMBtnFunc, 0);
    b.Float("opaquePaint", p.opaquePaint, 1.0f);
    b.Float("opaqueAreaFill", p.opaqueAreaFill, 1.0f);
    b.Float("opaqueSeedFill", p.opaqueSeedFill, 1.0f);
    b.Float("opaqueGradate", p.opaqueGradate, 1.0f);
    b.Float("opaqueDraw", p.opaqueDraw, 1.0f);
    b.Float("opaqueLine", p.opaqueLine, 1.0f);
    b.Float("opaqueFont", p.opaqueFont, 1.0f);
    b.Bool("DrawToolMode", p.DrawToolMode, true);
    b.Bool("AutoFreeHand", p.AutoFreeHand, false);
    b.Bool("ShortcutMode", p.UseOldShortCut, false);
    b.Bool("UseLastFile", p.UseLastFile, true);
    b.Int("PresetSaveAsQuit", p.PresetSaveAsQuit, 1);
    b.Color("GridColor", p.GridColor, 0x80000000u);
    b.Bool("DrawToolAutoSave", p.DrawToolAutoSave, true);
    b.Int("DrawToolCursor", p.DrawToolCursor, 0);
    b.Int("OtherToolCursor", p.OtherToolCursor, 0);
    b.Str("CursorFile", p.CursorFile, "");
    b.Bool("BrushGhost", p.BrushGhost, true);
    b.Bool("ShowGhostCenter", p.ShowGhostCenter, false);
    b.Bool("UseGrabCtrl", p.UseGrabCtrl, true);
    b.Bool("CellExchange", p.CellExchange, false);
    b.Int("AutoSizeAdjust", p.EnbAutoSize, 0);
    b.Bool("PlayAntiOff", p.PlayAntiOff, false);
    b.Bool("ForceDispParam", p.ForceDispParam, false);
    b.Bool("RotZoomDblClk", p.RotZoomDblClk, true);
    b.Bool("RotGrabDblClk", p.RotGrabDblClk, true);
    b.Bool("ToolFindNext", p.ToolFindNext, true);
    b.Bool("UseVertSlider", p.UseVertSlider, true);
    b.Int("ToolSubMode", p.ToolSubMode, 0);
    // With kToolValueNotStored as the default, whoever uses these fields can tell a value that was
    // never saved from one that was.
    b.Int("ToolMode", p.ToolMode, kToolValueNotStored);
    b.Int("LastToolNib", p.LastTool[0], kToolValueNotStored);
    b.Int("LastToolTail", p.LastTool[1], kToolValueNotStored);
    for (int k = 0; k < kStoredToolKinds; ++k) {
        b.Int(Numbered("LastTools", k, "").c_str(), p.LastTools[size_t(k)], kToolValueNotStored);
        b.Int(Numbered("ToolDensities", k, "").c_str(), p.ToolDensities[size_t(k)], kToolValueNotStored);
    }
    if (b.Loading()) {
        p.mouseMBtnFunc = std::clamp(p.mouseMBtnFunc, 0, 10);
        // Values that size loops, divide or index are held to what the program can use, even
        // when a damaged store holds something else.
        p.gridSizeW = std::clamp(p.gridSizeW, 1, 10000);
        p.gridSizeH = std::clamp(p.gridSizeH, 1, 10000);
        p.undoMax = std::clamp(p.undoMax, 1, 200);
        p.fillLimit = std::clamp(p.fillLimit, 0, 255);
        p.wandLimit = std::clamp(p.wandLimit, 0, 255);
        p.fillTarget = std::clamp(p.fillTarget, 0, 1);
        p.wandTarget = std::clamp(p.wandTarget, 0, 1);
        p.gradRepCnt = std::max(p.gradRepCnt, 1);
        p.eventWait = std::max(p.eventWait, 0);
        // A value outside 0 to 1 is replaced by 1.0, not moved to the nearer end: -0.2 becomes
        // 1.0, not 0.
        for (float* o : {&p.opaquePaint, &p.opaqueAreaFill, &p.opaqueSeedFill, &p.opaqueGradate, &p.opaqueDraw,
                         &p.opaqueLine, &p.opaqueFont})
            *o = *o >= 0.0f && *o <= 1.0f ? *o : 1.0f;  // NaN fails both tests
        // Neither flag has a stored name, so each load turns both on.
        p.EnbLblDrag = true;
        p.EnbLblDblClk = true;
    }
}

void BindColor(Binder& b, CAppProfile& p)
{
    b.Color("fgCol", p.colorFG, 0x000000u);
    b.Color("bgCol", p.colorBG, 0xFFFFFFu);
}

void BindPaper(Binder& b, CAppProfile& p)
{
    for (int i = 0; i < kPaperSizeSlots; ++i) {
        TPaperSizeEntry& e = p.paperSizeTbl[size_t(i)];
        // The slot number ends each name: slot 2 uses "unit2", "dpi2", "w2", "h2" and
        // "transparent2". A slot absent from the store becomes 640 by 480 in unit 0 at 72 dpi.
        const std::string d = std::to_string(i);
        b.Int(("unit" + d).c_str(), e.unit, 0);
        b.Int(("dpi" + d).c_str(), e.dpi, 72);
        b.Float(("w" + d).c_str(), e.w, 640.0f);
        b.Float(("h" + d).c_str(), e.h, 480.0f);
        b.Bool(("transparent" + d).c_str(), e.transparent, true);
        if (b.Loading()) {
            e.unit = std::clamp(e.unit, 0, 4);
            // A stored dpi of 0 or below becomes 1, so a division by it is defined.
            e.dpi = std::clamp(e.dpi, 1, 65535);
        }
    }
}

void BindFont(Binder& b, CAppProfile& p)
{
    b.Str("face", p.fontFace, "");
    b.Int("point", p.fontPoint, 12);
    b.Int("charset", p.fontCharset, -1);
    b.Int("spacing", p.fontSpacing, 0);
    b.Int("leading", p.fontLeading, 0);
    b.Bool("italic", p.fontItalic, false);
    b.Bool("bold", p.fontBold, false);
    b.Bool("vertical", p.fontVertical, false);
    b.Bool("underline", p.fontUnderline, false);
    b.Bool("strikeout", p.fontStrikeOut, false);
    b.Bool("useFont", p.fontUseFont, true);
    b.Bool("usePreview", p.fontPreview, true);
}

void BindView(Binder& b, const std::string& prefix, TDockFloatViewParam& v)
{
    // The prefix goes straight before the value name, as in "LayerViewParentForm". A view with
    // nothing stored is visible and has -1 in each of its numbers.
    b.Int((prefix + "ParentForm").c_str(), v.ParentForm, -1);
    b.Int((prefix + "ParentPane").c_str(), v.ParentPane, -1);
    b.Int((prefix + "ViewIndex").c_str(), v.ViewIndex, -1);
    b.Bool((prefix + "Visible").c_str(), v.Visible, true);
    b.Int((prefix + "Width").c_str(), v.Width, -1);
    b.Int((prefix + "Height").c_str(), v.Height, -1);
}

void BindSizeShort(Binder& b, const char* wName, const char* hName, TSizeShort& s)
{
    // The Binder knows only 32-bit integers, so the size passes through copies. They are clamped
    // before narrowing: a stored 40000 would wrap to -25536 as int16_t, but becomes 32767. Saving
    // assigns the same values back.
    int32_t w = s.cx, h = s.cy;
    b.Int(wName, w, -1);
    b.Int(hName, h, -1);
    s.cx = int16_t(std::clamp(w, -32768, 32767));
    s.cy = int16_t(std::clamp(h, -32768, 32767));
}

// SaveFloatingWindows deletes by these two lists; a value name added to the writes there must be
// added here too, or old entries of it stay in the store.
constexpr const char* kFormValues[] = {"PaneCount", "Visible", "X", "Y", "Width", "Height"};
constexpr const char* kPaneValues[] = {"ParentForm", "PaneIndex", "ViewCount", "ActiveView", "Collapse"};

void LoadFloatingWindows(const platform::RegistryKey* key, CAppProfile& p)
{
    Reader r(key);
    r.Int("FloatFormCount", p.FloatFormCount, 0);
    // A damaged store may claim more forms or panes than the records hold; the excess is dropped.
    const int forms = std::clamp(p.FloatFormCount, 0, kFloatFormMax);
    // pane runs on across forms, since the panes are stored as one flat sequence: if form 0 has 2
    // panes, they are FloatPane0 and FloatPane1, and form 1 starts at FloatPane2. Saving counts
    // the same way, and the two loops have to stay in step.
    int pane = 0;
    for (int i = 0; i < forms; ++i) {
        // A form without its PaneCount is passed over: its record keeps what it held and pane does
        // not move, though the form still counts in FloatFormCount.
        if (!key || !key->ValueExists(Numbered("FloatForm", i, "PaneCount")))
            continue;
        TDockFloatFormParam& f = p.FloatForms[size_t(i)];
        r.Int(Numbered("FloatForm", i, "PaneCount").c_str(), f.PaneCount, 0);
        r.Bool(Numbered("FloatForm", i, "Visible").c_str(), f.Visible, true);
        r.Int(Numbered("FloatForm", i, "X").c_str(), f.X, 0);
        r.Int(Numbered("FloatForm", i, "Y").c_str(), f.Y, 0);
        r.Int(Numbered("FloatForm", i, "Width").c_str(), f.Width, 0);
        r.Int(Numbered("FloatForm", i, "Height").c_str(), f.Height, 0);
        // Clamped to the pane records still free, so pane cannot pass kFloatPaneMax; once they are
        // used up, later forms are left with 0 panes.
        f.PaneCount = std::clamp(f.PaneCount, 0, kFloatPaneMax - pane);
        for (int k = 0; k < f.PaneCount; ++k, ++pane) {
            TDockFloatPaneParam& q = p.FloatPanes[size_t(pane)];
            r.Int(Numbered("FloatPane", pane, "ParentForm").c_str(), q.ParentForm, -1);
            r.Int(Numbered("FloatPane", pane, "PaneIndex").c_str(), q.PaneIndex, -1);
            r.Int(Numbered("FloatPane", pane, "ViewCount").c_str(), q.ViewCount, 0);
            r.Int(Numbered("FloatPane", pane, "ActiveView").c_str(), q.ActiveView, -1);
            r.Bool(Numbered("FloatPane", pane, "Collapse").c_str(), q.Collapse, false);
        }
    }
    // The clamped count replaces the stored one, so code that walks FloatForms by it stays within
    // the records.
    p.FloatFormCount = forms;
}

void SaveFloatingWindows(platform::RegistryKey& key, CAppProfile& p)
{
    // Old entries go before the new count is written: when three forms were saved before and one
    // is saved now, the values of FloatForm1 and FloatForm2 would otherwise stay behind.
    for (int n = 0; n < kFloatFormMax; ++n) {
        for (const char* v : kFormValues)
            key.DeleteValue(Numbered("FloatForm", n, v));
        for (const char* v : kPaneValues)
            key.DeleteValue(Numbered("FloatPane", n, v));
    }
    const int forms = std::clamp(p.FloatFormCount, 0, kFloatFormMax);
    key.WriteInt("FloatFormCount", forms);
    int pane = 0;
    for (int i = 0; i < forms; ++i) {
        const TDockFloatFormParam& f = p.FloatForms[size_t(i)];
        // The count written must equal the number of panes written after it, because loading finds
        // the next form's first pane by adding up these counts.
        const int panes = std::clamp(f.PaneCount, 0, kFloatPaneMax - pane);
        key.WriteInt(Numbered("FloatForm", i, "PaneCount"), panes);
        key.WriteInt(Numbered("FloatForm", i, "Visible"), f.Visible ? 1 : 0);
        key.WriteInt(Numbered("FloatForm", i, "X"), f.X);
        key.WriteInt(Numbered("FloatForm", i, "Y"), f.Y);
        key.WriteInt(Numbered("FloatForm", i, "Width"), f.Width);
        key.WriteInt(Numbered("FloatForm", i, "Height"), f.Height);
        for (int k = 0; k < panes; ++k, ++pane) {
            const TDockFloatPaneParam& q = p.FloatPanes[size_t(pane)];
            key.WriteInt(Numbered("FloatPane", pane, "ParentForm"), q.ParentForm);
            key.WriteInt(Numbered("FloatPane", pane, "PaneIndex"), q.PaneIndex);
            key.WriteInt(Numbered("FloatPane", pane, "ViewCount"), q.ViewCount);
            key.WriteInt(Numbered("FloatPane", pane, "ActiveView"), q.ActiveView);
            key.WriteInt(Numbered("FloatPane", pane, "Collapse"), q.Collapse ? 1 : 0);
        }
    }
}

void BindWindow(Binder& b, CAppProfile& p)
{
    b.Int("mainWinX", p.mainWinPosX, -1);
    b.Int("mainWinY", p.mainWinPosY, -1);
    b.Int("mainWinW", p.mainWinSizeW, -1);
    b.Int("mainWinH", p.mainWinSizeH, -1);
    b.Bool("mainWinMax", p.mainWinMax, true);
    b.Bool("childWinMax", p.childWinMax, false);
    b.Int("fontDlgX", p.fontDlgPosX, -1);
    b.Int("fontDlgY", p.fontDlgPosY, -1);
    b.Int("fontDlgW", p.fontDlgSizeW, -1);
    b.Int("fontDlgH", p.fontDlgSizeH, -1);
    b.Bool("ToolFormVisible", p.ToolFormParam.Visible, true);
    b.Int("ToolFormX", p.ToolFormParam.X, -1);
    b.Int("ToolFormY", p.ToolFormParam.Y, -1);
    b.Int("ToolFormWidth", p.ToolFormParam.Width, -1);
    b.Int("ToolFormHeight", p.ToolFormParam.Height, -1);
    // The pointers let one loop bind all these views; another view needs only a row in the table,
    // whose prefix then becomes part of its stored names.
    const std::pair<const char*, TDockFloatViewParam*> views[] = {
        {"OptionView", &p.OptionViewParam},       {"NavigatorView", &p.NavigatorViewParam},
        {"LoupeView", &p.LoupeViewParam},         {"KV5OptionView", &p.KV5OptionViewParam},
        {"InfomationView", &p.InfomationViewParam}, {"ColorView", &p.ColorViewParam},
        {"SwatchView", &p.SwatchViewParam},       {"BrushListView", &p.BrushListViewParam},
        {"PenNibListView", &p.PenNibListViewParam}, {"LayerView", &p.LayerViewParam},
        {"MaskView", &p.MaskViewParam},           {"RulerView", &p.RulerViewParam},
        {"EventView", &p.EventViewParam},
    };
    for (const auto& [prefix, param] : views)
        BindView(b, prefix, *param);
    int32_t nav = int32_t(p.NavigatorContains.size());
    b.Int("NavigatorContains", nav, -1);
    p.NavigatorContains.setSize(uint32_t(nav));
    b.Bool("PreviewCounterRotate", p.PreviewCounterRotate, false);
    b.Bool("OptionListDblClick", p.OptionListDblClick, false);
    b.Int("ColorSampler", p.ColorSampler, 0x20003);
    b.Int("SwathListType", p.SwathListType, -1);
    b.Int("BrushListType", p.BrushListType, -1);
    b.Int("EventCapacity", p.EventCapacity, -1);
    b.Int("LayerListType", p.LayerListType, -1);
    b.Int("MaskListType", p.MaskListType, -1);
    b.Int("PenNibListType", p.PenNibListType, 1);
    b.Int("RulerListType", p.RulerListType, 1);
    b.Int("LoupeMagnification", p.LoupeMagnification, 2);
    b.Bool("LoupeCenter", p.LoupeCenter, true);
    b.Int("LoupeStroking", p.LoupeStroking, 1);
    BindSizeShort(b, "PopBrushListWidth", "PopBrushListHeight", p.PopBrushListSize);
    BindSizeShort(b, "PopPenNibListWidth", "PopPenNibListHeight", p.PopPenNibListSize);
    BindSizeShort(b, "PopGradListWidth", "PopGradListHeight", p.PopGradListSize);
    BindSizeShort(b, "PopToneListWidth", "PopToneListHeight", p.PopToneListSize);
    b.Int("PopBrushListType", p.PopBrushListType, -1);
    b.Int("PopPenNibListType", p.PopPenNibListType, -1);
    b.Int("PopGradListType", p.PopGradListType, -1);
    b.Int("PopToneListType", p.PopToneListType, -1);
    b.Int("PopGradPrevType", p.PopGradPrevType, -1);
    b.Int("PopTonePrevType", p.PopTonePrevType, -1);
    b.Int("EdtBrushListType", p.EdtBrushListType, -1);
    b.Int("EdtPenNibListType", p.EdtPenNibListType, -1);
    b.Int("EdtGradListType", p.EdtGradListType, -1);
    b.Int("EdtToneListType", p.EdtToneListType, -1);
    b.Int("GrabberSize", p.GrabberSize, 1);
    b.Bool("OptBrushCollapsed", p.OptBrushCollapsed, false);
    b.Bool("OptStrokeMethodCollapsed", p.OptStrokeMethodCollapsed, false);
    b.Bool("OptStrokeCollapsed", p.OptStrokeCollapsed, false);
    b.Bool("OptGammaCollapsed", p.OptGammaCollapsed, true);
    b.Bool("OptDistributeCollapsed", p.OptDistributeCollapsed, true);
    b.Bool("UseOldOptionView", p.UseOldOptionView, false);
    if (b.Loading()) {
        int32_t screenW = 0, screenH = 0;
        platform::PrimaryScreenSize(screenW, screenH);
        // A negative size, the default when none is stored, is left as it is. Otherwise a window
        // stored 3000 wide comes back as 1920 on a screen of that width. std::max keeps the upper
        // bound from falling under 200, which std::clamp does not permit, for instance if the
        // screen size is still 0.
        if (p.mainWinSizeW >= 0)
            p.mainWinSizeW = std::clamp(p.mainWinSizeW, 200, std::max(200, screenW));
        if (p.mainWinSizeH >= 0)
            p.mainWinSizeH = std::clamp(p.mainWinSizeH, 200, std::max(200, screenH));
    }
}

using BindFn = void (*)(Binder&, CAppProfile&);

std::string SubkeyPath(const char* subkey) { return std::string(kProfileKey) + "\\" + subkey; }

void LoadSubkey(const char* subkey, BindFn bind, CAppProfile& p)
{
    // Only read: settings that may not be written (made read-only) are the settings all the same.
    const auto key = platform::RegistryKey::Open(SubkeyPath(subkey), false);
    // key is null when the subkey does not open, and the bound fields are then reset to their
    // defaults instead of being left as they were.
    Reader r(key.get());
    bind(r, p);
    // Floating windows share the window subkey but need ValueExists, which the Binder does not
    // offer.
    if (bind == BindWindow)
        LoadFloatingWindows(key.get(), p);
}

void SaveSubkey(const char* subkey, BindFn bind, CAppProfile& p)
{
    const auto key = platform::RegistryKey::Open(SubkeyPath(subkey), true);
    // A subkey that does not open for writing is passed over here, and SaveAppProfile goes on with
    // the next one.
    if (!key)
        return;
    Writer w(*key);
    bind(w, p);
    if (bind == BindWindow)
        SaveFloatingWindows(*key, p);
    key->Flush();
}

}  // namespace

CAppProfile& AppProfile()
{
    static CAppProfile profile;
    return profile;
}

// There is one hook: setting another replaces it, and null removes it.
void SetProfileSaveHook(ProfileSaveHook hook) { g_saveHook = hook; }

// Fills the fields that describe the system and the program. It has to run before the Bind
// functions, which use curCP, localeID, documentPath and presetPath as defaults, and appName when
// testing preset folders. Inside, appPath and documentPath are set before presetPath is built from
// one of them.
void InitAppProfile(CAppProfile& p)
{
    const platform::LocaleInfo locale = platform::ProcessLocale();
    p.localeID = locale.localeId;
    p.curCP = locale.codePage;
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &p.curDate);
    // Either the code page or the locale decides: code page 65001 with locale 1042 still gives
    // Korean. Japanese is tested first, so code page 932 wins whatever the locale.
    if (p.curCP == 932 || p.localeID == 1041)
        p.langType = ltJapanese;
    else if (p.curCP == 949 || p.localeID == 1042)
        p.langType = ltKorean;
    else
        p.langType = ltEnglish;
    p.platformNT = true;
    p.osVersion = platform::OsVersion();
    p.rtcFreq = platform::PerformanceFrequency();
    p.cpuClock = platform::ProcessorClockMHz();
    p.monitorNum = std::max(1, platform::MonitorCount());
    p.windowsPath = platform::CommonDataFolder();
    p.appPath = platform::ProgramFolder();
    p.appName = platform::ProgramName();
    p.tmpPath = platform::TempFolder();
    p.documentPath = platform::DocumentsFolder();
    // install.dat beside the program marks an installed copy, whose presets live under the
    // documents folder; without it they are in the program's own folder.
    p.UseInstaller = platform::FileExists(p.appPath + "/install.dat");
    p.presetPath = p.UseInstaller ? p.documentPath + "/ZVR/Kestrova5.5/preset" : p.appPath + "/preset";
}

namespace {

namespace fs = std::filesystem;

// A stored folder, with or without its trailing separator.
fs::path FolderPath(const std::string& folder)
{
    // A path that ends in a separator has an empty last part, so "/a/preset/" is turned into
    // "/a/preset"; InOtherPresetFolder compares that last part.
    fs::path f = fs::path(folder).lexically_normal();
    return f.has_filename() ? f : f.parent_path();
}

bool SameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code ea, eb;
    // weakly_canonical follows links and accepts a path whose tail does not exist, so two
    // spellings of one folder compare equal. If either call fails, the normalised texts are
    // compared instead.
    const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    return ea || eb ? a.lexically_normal() == b.lexically_normal() : ca == cb;
}

// True when the folder is called "preset", sits directly in a program's folder and is not the
// current presetPath. A program's folder here is the one that wrote the settings, or one that
// holds a file named like this program. A folder called "preset" anywhere else does not count, so
// a person's own choice is kept.
bool InOtherPresetFolder(const fs::path& folder, const CAppProfile& p, const std::string& storedAppPath)
{
    if (folder.filename() != "preset") return false;
    const fs::path programFolder = folder.parent_path();
    std::error_code ec;
    const bool program = (!storedAppPath.empty() && SameFolder(programFolder, storedAppPath)) ||
                         (!p.appName.empty() && fs::is_regular_file(programFolder / p.appName, ec));
    return program && !SameFolder(folder, p.presetPath);
}

}  // namespace

// Matters when settings written by one copy of the program are loaded by another. If the copy in
// /a stored brushFile as /a/preset/x and presetPath is now /b/preset, brushFile is cleared, and a
// penPath of /a/preset becomes /b/preset. Paths outside such preset folders stay. p must already
// have its presetPath and appName.
void ForgetOtherProgramsPresets(CAppProfile& p, const std::string& storedAppPath)
{
    // An empty file field takes the default set of the preset folder.
    for (std::string* file : {&p.brushFile, &p.nibFile, &p.palFile, &p.gradFile, &p.toneFile})
        if (!file->empty() && InOtherPresetFolder(fs::path(*file).lexically_normal().parent_path(), p, storedAppPath))
            file->clear();
    for (std::string* folder : {&p.penPath, &p.palPath, &p.gradPath, &p.tonePath})
        if (!folder->empty() && InOtherPresetFolder(FolderPath(*folder), p, storedAppPath)) *folder = p.presetPath;
}

// Returns true even when nothing can be read, since missing settings take their defaults.
bool LoadAppProfile(CAppProfile& p)
{
    InitAppProfile(p);
    // A store that is no file, or may not be read, is never read, and every setting stays at its
    // default; the person is told which file to put right, since no quit writes it either.
    if (const std::string why = platform::RegistryFileRefusal(NotAFileWords); !why.empty())
        ShowWarningMessage(FileFailureText(rsLoadFailedFmt, kSettingsWord, kSettingsFileRefused,
                                           platform::RegistryFile(), why));
    LoadSubkey("fileIO", BindFileIO, p);
    LoadSubkey("config", BindConfig, p);
    LoadSubkey("color", BindColor, p);
    LoadSubkey("paper", BindPaper, p);
    LoadSubkey("window", BindWindow, p);
    LoadSubkey("font", BindFont, p);
    return true;
}

bool SaveAppProfile(CAppProfile& p)
{
    // Runs before the first subkey is written, so a change it makes to the profile is still
    // stored.
    if (g_saveHook)
        g_saveHook(p);
    SaveSubkey("window", BindWindow, p);
    SaveSubkey("fileIO", BindFileIO, p);
    SaveSubkey("config", BindConfig, p);
    SaveSubkey("color", BindColor, p);
    SaveSubkey("paper", BindPaper, p);
    SaveSubkey("font", BindFont, p);
    return true;
}
