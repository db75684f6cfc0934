/*
 * Ties the tool palette's window to the tool model, the tool selection and the preset sets. Button
 * presses and menu picks go to the selection, whose onToolChanged callback leads to ToolChanged,
 * and that brings button, nib range, paint level and option view into line. Gradient and tone
 * changes set a flag in the model and end in DispatchPaintParam, which passes through the owner's
 * hook. The constructor hangs lambdas that capture this on objects it shares with others, and the
 * destructor removes them before the widgets go. FPresetWindows is made last, so code that can run
 * earlier tests it for null.
 */
#include "palette/ui/tool_form.h"

#include <QMenu>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <utility>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "brush/paint_mode_tables.h"
#include "brush/pen_shape.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/qt_graphic.h"
#include "palette/palette_operations.h"
#include "palette/pane_settings.h"
#include "palette/tool_form_model.h"
#include "palette/tool_selection.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/option_view.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/preset_windows.h"

namespace {

// Client size of the palette: two columns of buttons, the colour pair and the two switches.
constexpr int kPaletteW = 56, kPaletteH = 296;
// The eight rows start at y = 2 and end at 170, above the colour cell at 178. The right column
// starts at 28 and ends at 55, within the width of 56.
constexpr int kButtonW = 27, kButtonH = 21;

// menu decides whether the button gets a drop arrow with the kind's menu. The grabber has entries
// in MenuDefs but no arrow, so its menu is reached through DetailMenu.
struct SButtonDef {
    TToolKind kind;
    TkVGlyphType glyph;
    const char* hint;
    bool menu;
};

// In the palette's order: rows of two, left then right.
constexpr SButtonDef kButtons[kToolButtonCount] = {
    {tkPencil, kgPencil5, "鉛筆", true},
    {tkEraser, kgEraser5, "消しゴム", true},
    {tkWaterColor, kgWaterColor5, "透明水彩", true},
    {tkAirBrush, kgAirBrush5, "エアーブラシ", true},
    {tkBlurFinger, kgBlur4, "ぼかし / 指先 / のばし", true},
    {tkBurnDodge, kgBurn4, "焼き込み / 覆い焼き", true},
    {tkFillFigure, kgFillRectangle, "図形塗りつぶし", true},
    {tkFillGradient, kgSeedFill, "塗りつぶし / グラデーション", true},
    {tkSelect, kgSelectRectangle, "選択", true},
    {tkMagicWand, kgMagicWand, "自動選択", false},
    {tkLayerMove, kgMoveLayer, "レイヤー移動", true},
    {tkText, kgFillText, "文字", true},
    {tkTrim, kgCrop, "切り抜き", false},
    {tkSpuit, kgSpuit, "スポイト", false},
    {tkGrabber, kgGrabber, "手のひら", false},
    {tkZoom, kgZoom, "ズーム", false},
};

// The detail menus: a caption per detail, 0 for a separator.
struct SMenuItem {
    const char* caption;
    int detail;  // -1: separator
    // "short|long": the hint panel shows the long part while the pointer is over the item.
    const char* hint = nullptr;
};
struct SMenuDef {
    TToolKind kind;
    std::vector<SMenuItem> items;
};

// Built on the first call and kept for the program's life, so the reference stays valid. Kinds
// without an entry get no menu, and an item without a hint gets no status tip.
const std::vector<SMenuDef>& MenuDefs()
{
    static const std::vector<SMenuDef> defs = {
        {tkPencil,
         {{"鉛筆", tdPencil5, "鉛筆|クリック: 鉛筆ツールを選択( A )"},
          {nullptr, -1},
          {"鉛筆 - 4互換", tdPencil4, "鉛筆 - 4互換|クリック: ver4互換の鉛筆ツールを選択( A )"},
          {nullptr, -1},
          {"鉛筆 - 3互換", tdPencil3, "鉛筆 - 3互換|クリック: ver3互換の鉛筆ツールを選択( A )"}}},
        {tkEraser,
         {{"消しゴム", tdEraser5}, {"マジック消しゴム", tdSeedEraser}, {nullptr, -1}, {"消しゴム - 4互換", tdEraser4},
          {nullptr, -1}, {"消しゴム - 3互換", tdEraser3}}},
        {tkWaterColor,
         {{"透明水彩", tdWaterColor5}, {nullptr, -1}, {"透明水彩 - 4互換", tdWaterColor4}, {nullptr, -1},
          {"透明水彩 - 3互換", tdWaterColor3}}},
        {tkAirBrush,
         {{"エアーブラシ", tdAirBrush5}, {nullptr, -1}, {"エアーブラシ - 4互換", tdAirBrush4}, {nullptr, -1},
          {"エアーブラシ - 3互換", tdAirBrush3}}},
        {tkBlurFinger,
         {{"ぼかし", tdBlur4}, {"指先", tdFingerTip4}, {"のばし", tdSpread4}, {nullptr, -1}, {"ぼかし - 3互換", tdBlur3},
          {"指先 - 3互換", tdFingerTip3}}},
        {tkBurnDodge,
         {{"焼き込み", tdBurn4}, {"覆い焼き", tdDodge4}, {nullptr, -1}, {"焼き込み - 3互換", tdBurn3},
          {"覆い焼き - 3互換", tdDodge3}}},
        {tkFillFigure,
         {{"矩形塗りつぶし", tdFillRectangle}, {"楕円塗りつぶし", tdFillEllipse}, {"多角形塗りつぶし", tdFillPolygon},
          {"自由塗りつぶし", tdFillLasso}}},
        {tkFillGradient, {{"塗りつぶし", tdSeedFill}, {"グラデーション", tdGradient}}},
        {tkSelect,
         {{"矩形選択", tdSelectRectangle}, {"楕円選択", tdSelectEllipse}, {"多角形選択", tdSelectPolygon},
          {"自由選択", tdSelectLasso}}},
        {tkLayerMove, {{"レイヤ移動", tdLayerMove}, {"レイヤ移動(選択範囲追随)", tdLayerMoveWithSelection}}},
        {tkText, {{"文字描画", tdFillText}, {"文字選択", tdSelectText}}},
        {tkGrabber, {{"手のひら", tdGrabberPosition}, {"表示回転", tdGrabberRotation}}},
    };
    return defs;
}

// The blending tools paint a smaller nib.
bool IsBlendingMode(uint8_t pm)
{
    // A mode missing from this list gets the large nib range in ToolChanged, up to 500 instead of
    // 200.
    switch (pm) {
        case pmBlur1: case pmBlur3: case pmFingerTip3: case pmBurn3: case pmDodge3: case pmBlur4: case pmFingerTip4:
        case pmSpread4: case pmBurn4: case pmDodge4:
            return true;
        default:
            return false;
    }
}

// rgb has red in the top byte, as RGBOf packs it. 0xFF8000 is passed on lowest byte first: 0x00,
// 0x80, 0xFF.
TColorPickerValue PickerValueOf(uint32_t rgb)
{
    TColorPickerValue v;
    Color32ToPickerValue(MakeColor32(uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 255), v);
    return v;
}

// The reverse of PickerValueOf, without alpha: red 255, green 128 and blue 0 give 0xFF8000.
uint32_t RGBOf(const TColorPickerValue& v)
{
    const TColor32 c = PickerValueToColor32(v, 0);
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

}  // namespace

// The order of the steps carries the dependencies. Presets are loaded before the lists attach to
// them, menus exist before the buttons that point to them, and the colour and option panes exist
// before the first colours and the first tool are set, since those reach into both. The model and
// the selection are held by reference and must outlive the form, whose destructor still writes to
// them.
TToolForm::TToolForm(QWidget* owner, TToolFormModel& model, TToolSelection& selection, SHooks hooks)
    : QWidget(owner, Qt::Tool), FModel(model), FSelection(selection), FHooks(std::move(hooks))
{
    EnsureControlLibrary();
    setFont(DefaultUIQFont());
    setWindowTitle(QString::fromUtf8("ツール"));
    setFixedSize(kPaletteW, kPaletteH);

    FPresetFallbacks = FPresets.LoadDefaults();
    // The model asks for the brush of a paint mode when it needs one, so it sees the preset sets
    // as they are at that moment.
    FModel.setBrushSource([this](uint8_t mode) { return FPresets.BrushFor(mode); });

    BuildMenus();
    BuildButtons();

    FToolCell = new TTwinColorCell(this);
    FToolCell->setGeometry(9, 178, 40, 40);
    FToolCell->setToolTip(QString::fromUtf8("描画色 / 背景色"));

    // The gradient and tone switches: the set's current item with a check box deciding whether
    // strokes use it, and the set's popup on the drop button; a double click edits the item.
    FChkGrad = new TGradientListView(this);
    FChkTone = new TToneListView(this);
    for (TkVListView* sw : {static_cast<TkVListView*>(FChkGrad), static_cast<TkVListView*>(FChkTone)}) {
        sw->setSupportCommand(lvcSelect | lvcEditDialog);
        sw->setListType(lvCheckDrop);
    }
    FChkGrad->setGeometry(1, 226, 54, 32);
    FChkTone->setGeometry(1, 262, 54, 32);
    FChkGrad->Attach(&FPresets.GradMngr());
    FChkTone->Attach(&FPresets.ToneMngr());
    // The same handler serves both events, so a change reported for the set is treated like a pick
    // on the switch itself.
    FChkGrad->OnChange = FChkGrad->OnChangeManager = [this] { GradientChange(); };
    // Others choose in the set too (the gradient map's list, and its restore when it closes): the
    // switch shows the set's current gradient at once.
    FPresets.GradMngr().setOnChange([this] {
        FChkGrad->UpdateDisplayPosition(true);
        FChkGrad->DrawItems();
    });
    FChkTone->OnChange = FChkTone->OnChangeManager = [this] { ToneChange(); };

    // The colour and option panes are docked into the palette's pane windows with the others.
    FColorPane = std::make_unique<TColorPane>(*this, nullptr);
    FColorPane->setWindowTitle(QString::fromUtf8("カラー"));
    FColorPane->setMinimumSize(TColorPane::kWidth, TColorPane::kHeight);
    FColorHost = new TPaneHost(FColorPane.get(), TColorPane::kMaxHeight);
    // The pane's own menu opens from its arrow as from a right click on the sampler.
    FColorHost->SetPopupMenu(FColorPane->PaneMenu());
    // Changing a colour and changing which of the two is active both reach the colour pane as a
    // change from the tool cell.
    FToolCell->OnChange = [this] { FColorPane->ChangeColor(TColorPane::scToolCell); };
    FToolCell->OnActivePartChange = [this] { FColorPane->ChangeColor(TColorPane::scToolCell); };

    TOptionView::SHooks optionHooks;
    optionHooks.dispatchPaintParam = [this] { DispatchPaintParam(); };
    optionHooks.saveAlias = [this] { SaveAlias(); };
    optionHooks.gradientPicked = [this] {
        FChkGrad->UpdateDisplayPosition(true);
        FChkGrad->DrawItems();
    };
    optionHooks.canRevert = [this](ePresetSet set) { return FPresets.CanRevert(set); };
    optionHooks.setCommand = [this](ePresetSet set, int command) {
        // The option view is made before the preset windows, so a command that comes too early is
        // refused.
        if (!FPresetWindows) return false;
        switch (command) {
            case 0: return FPresetWindows->RevertSet(set);
            case 1: return FPresetWindows->AppendSet(set);
            case 2: return FPresetWindows->SaveSetAs(set);
            // Every command number other than 0, 1 and 2 ends here and replaces the set.
            default: return FPresetWindows->ReplaceSet(set);
        }
    };
    optionHooks.brushPicked = [this](TPenMethodListView* list) {
        if (FPresetWindows) FPresetWindows->BrushPickedFrom(list);
    };
    // Without a hook from the owner, no text counts as being edited.
    optionHooks.textEditing = [this] { return FHooks.textEditing && FHooks.textEditing(); };
    optionHooks.grabberSize = [this](int32_t size) {
        if (FHooks.grabberSize) FHooks.grabberSize(size);
    };
    optionHooks.endKeyMove = [this] {
        if (FHooks.endKeyMove) FHooks.endKeyMove();
    };
    optionHooks.nibShaped = [this] {
        if (FPresetWindows) FPresetWindows->ForgetNibPick();
    };
    FOptionView = new TOptionView(nullptr, FModel, FSelection, std::move(optionHooks));
    FOptionHost = new TPaneHost(FOptionView);
    // Later changes of the menu come through this callback. The menu the view already has was set
    // before the callback existed, so it is passed on by hand in the next line.
    FOptionView->OnPaneMenuChange = [this](QMenu* m) { FOptionHost->SetPopupMenu(m); };
    FOptionHost->SetPopupMenu(FOptionView->paneMenu());
    FOptionView->attachGrad(&FPresets.GradMngr());
    FOptionView->attachBrushes(&FPresets.PenMtdMngr());
    FOptionView->attachNibs(&FPresets.PenNibMngr());

    // Connected only now because the density and draw method callbacks use FOptionView without a
    // test.
    FSelection.onToolChanged = [this](TToolDetail d) { ToolChanged(d); };
    FSelection.onExchangeColors = [this] { ExChangeColors(); };
    FSelection.onStepNibSize = [this](bool up, bool shift) { up ? SetPenNibSizeNext(shift) : SetPenNibSizePrev(shift); };
    FSelection.onToolDensity = [this](int32_t percent) { FOptionView->SetToolDensityPercent(percent); };
    FSelection.drawMethod = [this] { return FOptionView->drawMethod(); };
    // The current gradient is looked up at each call, so the model does not hold on to one that
    // has since been replaced as current.
    FModel.setGradientSource([this] { return FPresets.GradMngr().getCurGrad(); });
    FModel.setToneSet(&FPresets.ToneMngr());

    // The colours the profile kept, then the first tool. Both are taken before either is set: every
    // colour change writes the whole pair into the profile, and the foreground's would otherwise
    // put the palette's first white there before the background was read.
    const sBGRA fg = AppProfile().colorFG, bg = AppProfile().colorBG;
    // The cell's OnChange goes to the colour pane, which is why the colours are set after the pane
    // is made.
    setForegroundColor(uint32_t(fg.R) << 16 | uint32_t(fg.G) << 8 | fg.B);
    // A stored value with all 32 bits zero is taken as no colour and becomes white. A black
    // background is kept as black when its fourth byte is not zero.
    setBackgroundColor(bg.all == 0 ? 0xFFFFFFu : uint32_t(bg.R) << 16 | uint32_t(bg.G) << 8 | bg.B);
    FColorPane->UpdateColorView();
    // Called directly to bring the buttons, nib range and option view into line with the model's
    // starting tool. The parts that need FPresetWindows are skipped in this first run.
    ToolChanged(ToolMode());
    FPresetWindows = std::make_unique<TPresetWindows>(*this);
}

// Cuts the callbacks first, since they capture this and the model and selection live on. After
// that come the switches, then the preset windows, then the panes. The preset sets are a member
// and are still alive through all of it.
TToolForm::~TToolForm()
{
    FSelection.onToolChanged = nullptr;
    FSelection.onExchangeColors = nullptr;
    FSelection.onStepNibSize = nullptr;
    FSelection.onToolDensity = nullptr;
    FSelection.drawMethod = nullptr;
    FModel.setBrushSource(nullptr);
    FModel.setGradientSource(nullptr);
    FModel.setToneSet(nullptr);
    // The switches and their popups go while the sets they show and the handlers they call live.
    FChkGrad->OnChange = FChkTone->OnChange = nullptr;
    FPresets.GradMngr().setOnChange(nullptr);
    // The member is null before the deletion starts, so code reached from the widget's
    // destruction, such as SetGradientColors, finds null and not a half-destroyed widget.
    delete std::exchange(FChkGrad, nullptr);
    delete std::exchange(FChkTone, nullptr);
    FPresetWindows.reset();
    // The colour pane is its host's child only while the host lives.
    FColorPane->setParent(nullptr);
    // With the pane detached, this deletes the host without it. Left as a child, the pane would be
    // deleted here and once more through FColorPane.
    delete FColorHost;
    FColorPane.reset();
    delete FOptionHost;
}

// The preset sets decide what to ask and save, guided by the profile's PresetSaveAsQuit. This only
// lends them the message box and the file dialog, and passes their answer on.
bool TToolForm::CanClose()
{
    SPresetAsk ask;
    ask.confirm = [](const std::string& q) { return ConfirmYesNoCancel(q); };
    ask.savePath = [this](ePresetSet set, std::string& path) { return AskPresetFile(set, true, path); };
    return FPresets.CanClose(AppProfile().PresetSaveAsQuit, ask);
}

// Starts the dialog from the set's last file: /sets/a.dat gives the folder /sets/ and the name
// a.dat, and a bare name gives an empty folder. False comes back when no dialog is installed, when
// it is cancelled or when it leaves the path empty. path is overwritten with the last file before
// the dialog runs, so callers must not use it after false.
bool TToolForm::AskPresetFile(ePresetSet set, bool save, std::string& path)
{
    const std::filesystem::path last(FPresets.SetPath(set));
    const std::string folder = last.has_parent_path() ? last.parent_path().string() + "/" : std::string();
    path = last.string();
    return presetFileDialog && presetFileDialog(path, set, save, last.filename().string(), folder) && !path.empty();
}

void TToolForm::SavePresetPaths()
{
    CAppProfile& p = AppProfile();
    // With the option off, the paths already in the profile stay as they are.
    if (!p.UseLastFile) return;
    p.brushFile = FPresets.SetPath(psBrushes);
    p.nibFile = FPresets.SetPath(psNibs);
    p.palFile = FPresets.SetPath(psSwatches);
    p.gradFile = FPresets.SetPath(psGradients);
    p.toneFile = FPresets.SetPath(psTones);
}

void TToolForm::LoadSettings(const CAppProfile& p)
{
    // Comes first because the loop below reads each kind's remembered detail from the selection.
    FSelection.LoadToolState(p);
    // Every kind's button shows the detail the kind will select.
    FInBtnClick = true;
    // Kinds without a button have a null entry and are skipped.
    for (int k = 0; k < kToolKindCount; ++k)
        if (TkVGlyphButton* b = FKindButtons[size_t(k)]) b->setGlyphType(ToolDetailToGlyph(FSelection.rememberedTool(TToolKind(k))));
    FInBtnClick = false;
    if (FOptionView) FOptionView->oldControls()->UpdateSettings(p);
    if (!FPresetWindows) return;
    // The profile holds the list style as a plain integer, so it is checked for this kind of list
    // before the cast. A style that is not allowed leaves the list as it is.
    if (ListTypeAllowed(EListKind::brushes, p.BrushListType))
        FPresetWindows->BrushPane()->List()->setListType(TListViewType(p.BrushListType));
    if (ListTypeAllowed(EListKind::nibs, p.PenNibListType))
        FPresetWindows->NibPane()->List()->setListType(TListViewType(p.PenNibListType));
    if (ListTypeAllowed(EListKind::swatches, p.SwathListType))
        FPresetWindows->SwatchPane()->List()->setListType(TListViewType(p.SwathListType));
}

void TToolForm::SaveSettings(CAppProfile& p)
{
    if (FOptionView) FOptionView->ReleaseOptionViewSize();
    FSelection.StoreToolState(p);
    // Without the preset windows the three list styles in p are left unchanged, not reset.
    if (!FPresetWindows) return;
    p.BrushListType = FPresetWindows->BrushPane()->List()->ListType();
    p.PenNibListType = FPresetWindows->NibPane()->List()->ListType();
    p.SwathListType = FPresetWindows->SwatchPane()->List()->ListType();
}

TCustomDockView* TToolForm::OptionDockView() const { return FOptionHost; }
TCustomDockView* TToolForm::ColorDockView() const { return FColorHost; }

// Gives the top-level window the pane currently sits in, which changes when the pane is docked
// elsewhere. It is null once the pane is gone.
QWidget* TToolForm::ColorPaneWindow() const { return FColorPane ? FColorPane->window() : nullptr; }

void TToolForm::BuildMenus()
{
    for (const SMenuDef& def : MenuDefs()) {
        auto* m = new QMenu(this);
        for (const SMenuItem& it : def.items) {
            if (it.detail < 0) {
                m->addSeparator();
                continue;
            }
            QAction* a = m->addAction(QString::fromUtf8(it.caption));
            // Takes everything after the first bar, so the short part never reaches the status
            // tip. A hint without a bar would give an empty one.
            if (it.hint) a->setStatusTip(QString::fromUtf8(it.hint).section(QLatin1Char('|'), 1));
            a->setCheckable(true);
            a->setData(it.detail);
            // A tool picked from the menu ends a free transform as its button does.
            QObject::connect(a, &QAction::triggered, this, [this, d = TToolDetail(it.detail)] {
                // A hook that returns false means the transform goes on, and the tool stays as it
                // was. With no hook the pick goes straight through.
                if (FHooks.endTransform && !FHooks.endTransform()) return;
                SetToolMode(d);
            });
        }
        // Before it opens, the current tool is the checked item.
        QObject::connect(m, &QMenu::aboutToShow, this, [this, m] {
            // A click toggles a checkable action by itself, even when the pick was then refused.
            // The marks are therefore all set again from the model each time the menu opens.
            for (QAction* a : m->actions())
                if (!a->isSeparator()) a->setChecked(a->data().toInt() == ToolMode());
        });
        FMenus[def.kind] = m;
    }
}

void TToolForm::BuildButtons()
{
    for (int i = 0; i < kToolButtonCount; ++i) {
        const SButtonDef& def = kButtons[i];
        auto* b = new TkVGlyphButton(this);
        // Even indexes go left and odd ones right, two to a row: button 5 stands at x = 28 and y =
        // 2 + 21 * 2 = 44.
        b->setGeometry(i % 2 == 0 ? 1 : 28, 2 + kButtonH * (i / 2), kButtonW, kButtonH);
        b->setGlyphType(def.glyph);
        b->setToolTip(QString::fromUtf8(def.hint));
        b->setGroupIndex(1);
        if (def.menu) {
            b->setPickerType(ipIconDrop);
            // BuildMenus must have run by now, since the pointer is copied from FMenus here and
            // not looked up later.
            b->PopupMenu = FMenus[def.kind];
        }
        b->OnDown = [this, kind = def.kind, b] { BtnClick(kind, b); };
        // Only these two kinds get a double click handler, and BtnDblClick relies on that when it
        // treats everything but the grabber as zoom.
        if (def.kind == tkGrabber || def.kind == tkZoom) b->OnDblClick = [this, kind = def.kind] { BtnDblClick(kind); };
        FKindButtons[def.kind] = b;
    }
}

// Null for a kind out of range as well as for one without a button, so callers test the result.
TkVGlyphButton* TToolForm::KindButton(TToolKind kind) const { return kind < kToolKindCount ? FKindButtons[kind] : nullptr; }
QMenu* TToolForm::DetailMenu(TToolKind kind) const { return kind < kToolKindCount ? FMenus[kind] : nullptr; }

TToolDetail TToolForm::ToolMode() const { return TToolDetail(FModel.FToolMode); }
// Drops the top bit of the stored mode: 0x83 gives 0x03.
uint8_t TToolForm::ToolSubMode() const { return FModel.FToolSubMode & 0x7F; }

void TToolForm::BtnClick(TToolKind kind, TkVGlyphButton* button)
{
    // The buttons' down states are set here too; only a press by the user selects.
    if (FInBtnClick) return;
    // The press has already changed the buttons, so a refusal has to put back the one for the
    // current tool. The flag keeps setDown from being handled as another press.
    if (FHooks.endTransform && !FHooks.endTransform()) {
        // The click chose nothing: the button of the tool in use shows down again.
        if (TkVGlyphButton* b = KindButton(ToolKindOfDetail(ToolMode()))) {
            FInBtnClick = true;
            b->setDown(true);
            FInBtnClick = false;
        }
        return;
    }
    // Alt cycles the kind's details, unless the press was on the arrow that opens its menu.
    const QPoint at = button->mapFromGlobal(QCursor::pos());
    // The handler gets no position, so the cursor's present one is mapped into the button. A plain
    // ipIcon button has no arrow to test for.
    const bool onArrow = button->PickerType() != ipIcon && button->GetAreaType(at.x(), at.y()) == ippDrop;
    SelectToolKind(kind, (button->PressModifiers() & Qt::AltModifier) && !onArrow && !button->Popup());
}

// Each kind has its own profile switch for resetting the rotation. The reset comes before the
// zoom, so the zoom acts on the view as it then stands.
void TToolForm::BtnDblClick(TToolKind kind)
{
    const CAppProfile& p = AppProfile();
    if ((kind == tkGrabber ? p.RotGrabDblClk : p.RotZoomDblClk) && FHooks.resetViewRotation) FHooks.resetViewRotation();
    if (kind == tkGrabber && FHooks.zoomToWindow) FHooks.zoomToWindow();
    if (kind == tkZoom && FHooks.zoomActual) FHooks.zoomActual();
}

// The kind's remembered detail is chosen, and cycling moves one on from it only when the kind is
// already current. An Alt press on another kind's button therefore first selects that kind's last
// tool, and the next one starts to cycle.
void TToolForm::SelectToolKind(TToolKind kind, bool cycle)
{
    TToolDetail d = FSelection.rememberedTool(kind);
    if (cycle && kind == FSelection.currentKind() && !FSelection.toolModeUpdating()) d = FSelection.keys().nextDetail(d);
    SetToolMode(d);
}

void TToolForm::SetToolMode(TToolDetail detail) { FSelection.setToolMode(detail); }

void TToolForm::setStylusSwitch(TStylusSwitch s)
{
    // An unchanged switch is not passed on, so the selection hears only of real changes.
    if (s == FStylus) return;
    FStylus = s;
    FSelection.setStylus(s);
}

// Brings the rest of the palette into line with a detail already chosen. It does not call the
// selection, so it can serve as the selection's callback and also set up the first tool in the
// constructor.
void TToolForm::ToolChanged(TToolDetail detail)
{
    const TToolKind kind = ToolKindOfDetail(detail);
    if (TkVGlyphButton* b = KindButton(kind)) {
        FInBtnClick = true;
        b->setGlyphType(ToolDetailToGlyph(detail));
        b->setDown(true);
        FInBtnClick = false;
    }
    uint8_t pm;
    // For a tool that does not paint, the conversion returns false and pm must not be read. Nib
    // range and paint level then stay as the last painting tool left them.
    if (ToolDetailToPaintMode(pm, detail)) {
        // The blending tools get the smaller nib range.
        const bool blend = IsBlendingMode(pm);
        // Going from the pencil to a blur tool takes the limit from 500 to 200 and the centre from
        // 50 to 20. Value and wrap limit are moved together so that they do not disagree.
        const float max = blend ? 200.0f : 500.0f, centre = blend ? 20.0f : 50.0f;
        TNumMngr& radius = NumNibRadius();
        radius.setValueMax(max);
        radius.setWrapMax(max);
        radius.setUseCenter(true);
        radius.setValueCenter(centre);
        const TPaintLevel level = PaintModeToPaintLevel(pm);
        // Every level other than pl5 and pl4 is sent as PAINT_LEVEL_kV2.
        const ePaintLevel paintLevel = level == pl5 ? PAINT_LEVEL_kV5 : level == pl4 ? PAINT_LEVEL_kV4 : PAINT_LEVEL_kV2;
        if (FHooks.switchPaintLevel) FHooks.switchPaintLevel(paintLevel);
        if (FPresetWindows) FPresetWindows->ToolChanged(pm);
    }
    // A nib picked for the tool before does not follow it to the next.
    if (FPresetWindows) FPresetWindows->ForgetNibPick();
    // The option view has a dispatchPaintParam hook of its own that leads to the same call, so the
    // direct dispatch is needed only when there is no view.
    if (FOptionView)
        FOptionView->UpdateOptionView(true);
    else
        DispatchPaintParam();
    UpdatePenMtdView();
    UpdatePenNibView();
}

// Updating the option view can bring the change back here, and the flag ends that second round.
// The rollback object restores the flag on leaving, whichever way the function ends. Whether
// strokes use the gradient follows the check box, not the item picked.
void TToolForm::GradientChange()
{
    if (FGradientUpdate) return;
    const QScopedValueRollback<bool> guard(FGradientUpdate, true);
    // A gradient picked on the switch is the one the gradient frame's list shows.
    if (FOptionView) FOptionView->GradientChange(false);
    FModel.useGradation = FChkGrad->Checked();
    DispatchPaintParam();
}

// Works like GradientChange but with a flag of its own, so a gradient update in progress does not
// swallow a tone change.
void TToolForm::ToneChange()
{
    if (FToneUpdate) return;
    const QScopedValueRollback<bool> guard(FToneUpdate, true);
    FModel.useTone = FChkTone->Checked();
    DispatchPaintParam();
}

void TToolForm::SetGradientColors(TColor32 fore, TColor32 back)
{
    // The stops that follow the drawing colours change; what strokes use is dispatched with the
    // colours themselves, so the switch only redraws.
    if (FChkGrad == nullptr) return;
    // With the flag up, an OnChange raised by SetColor returns from GradientChange at once,
    // without a dispatch.
    const QScopedValueRollback<bool> guard(FGradientUpdate, true);
    FChkGrad->SetColor(fore, back);
}

void TToolForm::DispatchPaintParam()
{
    if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
}

// The cell holds the colour pair and the form keeps no copy, so what is read here is what the
// palette shows.
uint32_t TToolForm::ForegroundColor() const { return RGBOf(FToolCell->ForegroundColor()); }
uint32_t TToolForm::BackgroundColor() const { return RGBOf(FToolCell->BackgroundColor()); }

void TToolForm::setForegroundColor(uint32_t rgb) { FToolCell->setForegroundColor(PickerValueOf(rgb)); }
void TToolForm::setBackgroundColor(uint32_t rgb) { FToolCell->setBackgroundColor(PickerValueOf(rgb)); }

void TToolForm::ExChangeColors() { FToolCell->ExchangeColors(); }

void TToolForm::ForwardFontColor()
{
    if (FHooks.fontColor) FHooks.fontColor(ForegroundColor());
}

void TToolForm::LoadStrokeColors() { FColorPane->ChangeColor(TColorPane::scStroke); }

// The group belongs to the current gradient, so the pointer must not be kept once another gradient
// is chosen or the set changes. It is null when no gradient is current.
const CColorSlotGroup* TToolForm::SelectColorSlotGroupRef() const
{
    const CGradObj* g = FPresets.GradMngr().getCurGrad();
    return g ? &g->getColorSlotGroup() : nullptr;
}

CPenShapeObj* TToolForm::SelectPenNibObjRef() const { return FModel.penNibObj(); }

// The :: is needed because the member hides the free function of the same name, and the member
// takes no argument.
float TToolForm::SelectNibRadius() const { return ::SelectNibRadius(FModel.aliasParam()); }
float TToolForm::SelectNibRealRadius() const { return ::SelectNibRealRadius(FModel.aliasParam()); }

void TToolForm::SetPenRadius(float value)
{
    if (FOptionView) FOptionView->SetPenRadius(value);
}

// Returns true even when there is no option view to step, so the result does not tell whether the
// size changed.
bool TToolForm::SetPenNibSizeNext(bool shift)
{
    if (FOptionView) FOptionView->StepNibSize(true, shift);
    return true;
}

bool TToolForm::SetPenNibSizePrev(bool shift)
{
    if (FOptionView) FOptionView->StepNibSize(false, shift);
    return true;
}

bool TToolForm::SaveAlias() { return SaveBrushAlias(FPresets.PenMtdMngr(), FModel.aliasParam()); }

// The radius lives in the option view's controls and FOptionView is not tested, so this may be
// called only after the view is made.
TNumMngr& TToolForm::NumNibRadius() { return FOptionView->oldControls()->NumNibRadius; }

// ToolChanged calls this from the constructor too, before the preset windows exist, hence the
// test.
void TToolForm::UpdatePenMtdView()
{
    if (FPresetWindows && FPresetWindows->BrushPane()) FPresetWindows->BrushPane()->UpdateButtons();
}

// editing is applied directly only to the two switches. The panes and the option view are
// refreshed without it, and the option view has the textEditing hook to ask for the state.
void TToolForm::TextEditChanged(bool editing)
{
    FChkGrad->setEnabled(!editing);
    FChkTone->setEnabled(!editing);
    UpdatePenMtdView();
    UpdatePenNibView();
    if (FOptionView) FOptionView->UpdateOptionView(true);
}

void TToolForm::UpdatePenNibView()
{
    if (FPresetWindows && FPresetWindows->NibPane()) FPresetWindows->NibPane()->UpdateButtons();
}
