/*
 * Keeps the colour cells, the three number fields and the colour sampler in step with the
 * palette's own tool cell, which holds the colours. Each colour change enters through ChangeColor,
 * which writes it into the tool cell according to its sender; UpdateColorView then reads the cell
 * back into the controls, the gradient, the form model and the profile. Changing the sampler's
 * kind or space skips the first half and only refreshes. FColorUpdate is shared by these paths and
 * stops the reports that the controls send while they are being written.
 */
#include "palette/ui/color_pane.h"

#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <cmath>

#include "base/profile.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/color_picker_view.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/qt_graphic.h"
#include "palette/pane_settings.h"
#include "palette/tool_form_model.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/tool_form.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Sets a flag for the length of a block, also when it is left early.
struct SFlag {
    // The earlier value is put back, not false, so guards nest: UpdateColorView inside ChangeColor
    // leaves the flag set until the outer block ends.
    bool& f;
    bool old;
    explicit SFlag(bool& flag) : f(flag), old(flag) { f = true; }
    ~SFlag() { f = old; }
};

// The kind buttons from top to bottom, and the kind each stands for.
constexpr int kButtonKinds[4] = {0, 2, 3, 1};
// This table, the hints and the menu captions are indexed by kind, not by button row: row 1 holds
// kind 2 and so shows the third glyph.
constexpr TkVGlyphType kKindGlyphs[4] = {kgColSampAreaS, kgColSampSlider, kgColSampCircleA, kgColSampCircleS};
const char* const kKindHints[4] = {"エリアとスライダーを表示", "スライダーを表示", "カラーサークルとエリアを表示",
                                   "カラーサークルとスライダーを表示"};
const char* const kKindMenuCaptions[4] = {"エリアとスライダ(&A)", "スライダ(&S)", "色相環とエリア(&H)", "色相環とスライダ(&C)"};

// Alt+click on a kind's own button steps through its spaces.
TColorPickerSpace NextSpace(int kind, TColorPickerSpace s)
{
    // Kind 0 walks through every space, kind 1 goes RGB, HSV, HSL and round again, kind 2
    // alternates between HSV and HSL, and kind 3 goes SHV, VHS, SHL, LHS. A space outside a kind's
    // cycle leads back into it.
    switch (kind) {
        case 0: return TColorPickerSpace((int(s) + 1) % kColorPickerSpaceCount);
        case 1: return s == cpRGB ? cpHSV : s == cpHSV ? cpHSL : cpRGB;
        case 2: return s == cpHSV ? cpHSL : cpHSV;
        default: return s == cpSHV ? cpVHS : s == cpVHS ? cpSHL : s == cpSHL ? cpLHS : cpSHV;
    }
}

// Space captions by kind: the bar's component first for the area and wheel pickers.
const char* SpaceCaption(int kind, TColorPickerSpace s)
{
    // Both tables follow the numeric order of the spaces, which come in threes per model: space 4
    // reads "S/HV" for kinds 0 and 3, and 4 / 3 = 1 picks "HSV" for the others.
    static const char* const kAxes[9] = {"R/GB", "G/RB", "B/RG", "H/SV", "S/HV", "V/HS", "H/SL", "S/HL", "L/HS"};
    static const char* const kModels[3] = {"RGB", "HSV", "HSL"};
    return (kind == 0 || kind == 3) ? kAxes[s] : kModels[int(s) / 3];
}

// The order of the space items in the menus, and the access keys of the pane menu's.
constexpr TColorPickerSpace kMenuSpaces[9] = {cpHSV, cpSHV, cpVHS, cpHSL, cpSHL, cpLHS, cpRGB, cpGRB, cpBRG};
// Matched by menu position, parallel to kMenuSpaces, not by the value of the space.
const char* const kAccessKeys[9] = {"(&U)", "(&S)", "(&V)", "(&E)", "(&T)", "(&L)", "(&R)", "(&G)", "(&B)"};

}  // namespace

TColorPane::TColorPane(TToolForm& palette, QWidget* parent) : QWidget(parent), FPalette(palette)
{
    setFont(DefaultUIQFont());
    resize(kWidth, kHeight);
    for (int i = 0; i < 3; ++i) {
        FLblCol[size_t(i)] = new QLabel(this);
        FEdtCol[size_t(i)] = new TNumLabelEdit(this);
        FEdtCol[size_t(i)]->resize(kFieldWidth, 17);
        // The fields show whole components up to a hue of 360 (a hue typed below zero or past a
        // turn wraps, and the in-place editor reaches over the letter for what is being typed); a
        // font too wide for that widens them to the right, their letters staying where they are.
        const int w = std::max(kFieldWidth, FEdtCol[size_t(i)]->FittingWidth(0, 360));
        FEdtCol[size_t(i)]->setGeometry(16, 3 + 19 * i, w, 17);
        FLblCol[size_t(i)]->setGeometry(6, 5 + 19 * i, 8, 12);
        FEdtCol[size_t(i)]->setAssociate(&FNumCol[size_t(i)]);
        // Needs scNumCol1 to scNumCol3 to be consecutive. It is attached after the field has been
        // associated, so that step cannot call back into a pane still under construction.
        FNumCol[size_t(i)].setOnChange([this, i] { ChangeColor(ESender(scNumCol1 + i)); });
    }
    for (int i = 0; i < 3; ++i) {
        // The fields form a ring for the Tab key; adding 2 steps back without going negative, so
        // field 0 has (0 + 2) % 3 = 2 before it.
        FEdtCol[size_t(i)]->TabNext = FEdtCol[size_t((i + 1) % 3)];
        FEdtCol[size_t(i)]->TabPrev = FEdtCol[size_t((i + 2) % 3)];
    }
    FColorCell = new TTwinColorCell(this);
    FColorCell->setGeometry(12, 61, 32, 32);
    FColorCell->OnChange = [this] { ChangeColor(scColorCell); };
    // Choosing the other half of the cell counts as a change too, since the selected colour shown
    // by the sampler and the fields follows the active part.
    FColorCell->OnActivePartChange = [this] { ChangeColor(scColorCell); };
    FColSamp = new TColorPickerView(this, 0);
    FColSamp->setGeometry(46, 0, 136, 96);
    FColSamp->OnChange = [this] { ChangeColor(scSampler); };
    // Must come before the sampler and the buttons are given their popup menus, because it creates
    // both.
    BuildMenus();
    FColSamp->PopupMenu = FPopColor;
    for (int row = 0; row < 4; ++row) {
        const int kind = kButtonKinds[row];
        auto* b = new TkVGlyphButton(this);
        b->setGeometry(184, 2 + 16 * row, 26, 16);
        b->setGlyphType(kKindGlyphs[kind]);
        b->setToolTip(QString::fromUtf8(kKindHints[kind]));
        b->setGroupIndex(400);
        b->PopupMenu = FPopColSamp;
        // The button passes itself, which lets SetColSampKind tell a click on it from a menu
        // choice or a loaded setting, where the sender is null.
        b->OnDown = [this, kind, b] { SetColSampKind(kind, b); };
        FKindButtons[size_t(kind)] = b;
    }
    {
        // Kind 0 is the one the sampler was created with, so only the button has to follow. Should
        // it report the press, SetColSampKind returns at once and construction does not touch the
        // palette's cell.
        SFlag guard(FColorUpdate);
        FKindButtons[0]->setDown(true);
    }
    NameControls({{FLblCol[0], "LblCol1"}, {FLblCol[1], "LblCol2"}, {FLblCol[2], "LblCol3"}, {FEdtCol[0], "EdtCol1"},
                  {FEdtCol[1], "EdtCol2"}, {FEdtCol[2], "EdtCol3"}, {FColorCell, "FColorCell"}, {FColSamp, "FColSamp"},
                  {FKindButtons[0], "FBtnColSampAreaS"}, {FKindButtons[1], "FBtnColSampSlider"},
                  {FKindButtons[2], "FBtnColSampCircleA"}, {FKindButtons[3], "FBtnColSampCircleS"}});
}

TColorPane::~TColorPane() = default;

void TColorPane::resizeEvent(QResizeEvent* e)
{
    // The lower bound of 1 keeps the sampler from getting an empty rectangle when the pane is
    // squeezed to no height.
    QWidget::resizeEvent(e);
    // A taller pane gives the sampler its height; its width and the controls beside it stay.
    FColSamp->setGeometry(46, 0, 136, std::max(1, height()));
}

// Builds both menus once; captions, visibility and check marks are filled in by PreparePaneMenu.
// Each action's data tells that method what it is: 0 to 8 a space, 100 to 103 a kind, 200 the
// slider switch, negative a separator between space groups.
void TColorPane::BuildMenus()
{
    FPopColSamp = new QMenu(this);
    FPopColor = new QMenu(this);
    for (int k = 0; k < 4; ++k) {
        QAction* a = FPopColor->addAction(QString::fromUtf8(kKindMenuCaptions[k]));
        a->setCheckable(true);
        a->setData(100 + k);
        QObject::connect(a, &QAction::triggered, this, [this, k] { SetColSampKind(k, nullptr); });
    }
    FPopColor->addSeparator();
    for (QMenu* m : {FPopColSamp, FPopColor}) {
        for (int i = 0; i < 9; ++i) {
            // Gives -4 before the fourth space and -7 before the seventh, the values
            // PreparePaneMenu looks for when it hides a separator.
            if (i == 3 || i == 6) m->addSeparator()->setData(-1 - i);
            QAction* a = m->addAction(QString());
            a->setCheckable(true);
            a->setData(int(kMenuSpaces[i]));
            // The space is captured by value, as the loop variable is gone by the time the action
            // fires.
            QObject::connect(a, &QAction::triggered, this, [this, s = kMenuSpaces[i]] { ColSpaceChange(s); });
        }
    }
    FPopColor->addSeparator();
    QAction* toggle = FPopColor->addAction(QString::fromUtf8("スライダの色を変更する(&D)"));
    toggle->setCheckable(true);
    toggle->setData(200);
    QObject::connect(toggle, &QAction::triggered, this, [this] { ToggleColSampChgS(); });
    QObject::connect(FPopColSamp, &QMenu::aboutToShow, this, [this] { PreparePaneMenu(false); });
    QObject::connect(FPopColor, &QMenu::aboutToShow, this, [this] { PreparePaneMenu(true); });
}

// Runs before each showing, so the menu reflects the sampler's current kind and space, and the
// check mark Qt toggles on a click is overwritten by the real state.
void TColorPane::PreparePaneMenu(bool paneMenu)
{
    QMenu* m = paneMenu ? FPopColor : FPopColSamp;
    const int kind = FColSamp->Kind();
    const TColorPickerSpaces supported = FColSamp->Picker().SupportSpaces();
    int spaceItem = 0;
    for (QAction* a : m->actions()) {
        const int d = a->data().toInt();
        a->setEnabled(true);
        // Tested before the number ranges: a separator without data converts to 0 and would
        // otherwise be taken for the first space.
        if (a->isSeparator()) {
            // After the HSV group for the area and wheel kinds, after the HSL group for the area.
            if (d == -4) a->setVisible(kind == 0 || kind == 3);
            if (d == -7) a->setVisible(kind == 0);
            continue;
        }
        if (d >= 0 && d < kColorPickerSpaceCount) {
            const TColorPickerSpace s = TColorPickerSpace(d);
            QString caption = QString::fromUtf8(SpaceCaption(kind, s));
            if (paneMenu) caption += QString::fromUtf8(kAccessKeys[spaceItem]);
            // Counts hidden items as well, so each space keeps the same access key whichever kind
            // is shown.
            ++spaceItem;
            a->setText(caption);
            a->setVisible(supported & SpaceBit(s));
            a->setChecked(s == FColSamp->ColorSpace());
        } else if (d >= 100 && d < 104) {
            a->setChecked(d - 100 == kind);
        } else if (d == 200) {
            a->setChecked(FColSamp->Picker().SliderColorChange());
        }
    }
}

// The single entry for colour changes: writes the sender's colour into the tool cell, then
// refreshes everything from there. Calls that arrive while a refresh is running are echoes of it
// and are dropped.
void TColorPane::ChangeColor(ESender sender)
{
    if (FColorUpdate) return;
    SFlag guard(FColorUpdate);
    TTwinColorCell& tool = *FPalette.ToolCell();
    const bool exchangeRule = AppProfile().CellExchange;
    switch (sender) {
        case scStroke: {
            TColorPickerValue fg, bg;
            const uint32_t f = FPalette.Model().foreground(), b = FPalette.Model().background();
            Color32ToPickerValue(MakeColor32(uint8_t(f), uint8_t(f >> 8), uint8_t(f >> 16), 255), fg);
            Color32ToPickerValue(MakeColor32(uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), 255), bg);
            tool.setForegroundColor(fg);
            tool.setBackgroundColor(bg);
            break;
        }
        case scToolCell:
            // With the exchange setting on, the background never stays active: picking it swaps
            // the two colours and activates the foreground. Red over blue becomes blue over red,
            // with blue now being edited.
            if (exchangeRule && tool.ActivePart() == tccBackgroundColor) {
                tool.ExchangeColors();
                tool.setActivePart(tccForegroundColor);
            }
            break;
        case scColorCell:
            if (exchangeRule && FColorCell->ActivePart() == tccBackgroundColor) {
                FColorCell->ExchangeColors();
                FColorCell->setActivePart(tccForegroundColor);
            }
            // The rule above is applied to the pane's own cell first, so the tool cell receives
            // the active part and both colours as they stand after the swap.
            tool.setActivePart(FColorCell->ActivePart());
            tool.setForegroundColor(FColorCell->ForegroundColor());
            tool.setBackgroundColor(FColorCell->BackgroundColor());
            break;
        case scSampler: tool.setSelectColor(FColSamp->Colors()); break;
        // All three fields are read whichever one changed, because the colour is set as a whole in
        // the sampler's current space.
        case scNumCol1:
        case scNumCol2:
        case scNumCol3: {
            const TColorPickerSpace space = FColSamp->ColorSpace();
            const float c1 = FNumCol[0].Value(), c2 = FNumCol[1].Value(), c3 = FNumCol[2].Value();
            // Fields hold 0 to 255 for RGB, otherwise degrees and percent, while the cell takes
            // fractions and a hue in radians: 90, 50, 100 becomes about 1.571, 0.5, 1.0.
            if (SpaceModel(space) == TColorModel::cmRGB)
                tool.SetSelectColors(c1 / 255.0f, c2 / 255.0f, c3 / 255.0f, space);
            else
                tool.SetSelectColors(c1 * kPi / 180.0f, c2 / 100.0f, c3 / 100.0f, space);
            break;
        }
    }
    // A colour set here is the colour of the text being edited; a stroke's colours are loaded
    // only for playback and start-up, when no text is edited by hand.
    if (sender != scStroke) FPalette.ForwardFontColor();
    UpdateColorView();
}

// Everything written here is guarded: the number fields and cells it sets report back into
// ChangeColor, which returns at once, so no rounded field value is ever written into the colour.
void TColorPane::UpdateColorView()
{
    SFlag guard(FColorUpdate);
    TTwinColorCell& tool = *FPalette.ToolCell();
    // Taken as copies before any control is written, so the whole refresh works from one state of
    // the tool cell.
    const TColorPickerValue sel = tool.SelectColor(), fgv = tool.ForegroundColor(), bgv = tool.BackgroundColor();
    const TColor32 fg = PickerValueToColor32(fgv, 255), bg = PickerValueToColor32(bgv, 255);
    FColorCell->setActivePart(tool.ActivePart());
    FColorCell->setForegroundColor(fgv);
    FColorCell->setBackgroundColor(bgv);
    FColSamp->setColors(sel);
    const TColorPickerSpace space = FColSamp->ColorSpace();
    float v[3];
    const char* labels;
    switch (SpaceModel(space)) {
        case TColorModel::cmRGB:
            labels = "RGB";
            // The first field changes its role between red and hue, so wrapping, range and step
            // are all set again on each refresh; a wrap left over from a hue would turn a
            // component past 360.
            FNumCol[0].setWrapAround(false);
            FNumCol[0].SetValues(nullptr, FNumCol[0].Value(), 0, 255);
            FNumCol[0].setAmount(1);
            v[0] = sel.rgb.r * 255.0f, v[1] = sel.rgb.g * 255.0f, v[2] = sel.rgb.b * 255.0f;
            break;
        default: {
            const bool hsv = SpaceModel(space) == TColorModel::cmHSV;
            labels = hsv ? "HSV" : "HSL";
            // The range is wider than one turn on purpose, so that a hue such as 370 or -10 is
            // accepted and then wrapped into 0 to 360.
            FNumCol[0].SetValues(nullptr, FNumCol[0].Value(), -999, 999);
            FNumCol[0].SetWraps(nullptr, true, 0, 360);
            FNumCol[0].setAmount(3);
            const float h = hsv ? sel.hsv.h : sel.hsl.h;
            v[0] = h * 180.0f / kPi;
            v[1] = (hsv ? sel.hsv.s : sel.hsl.s) * 100.0f;
            v[2] = (hsv ? sel.hsv.v : sel.hsl.l) * 100.0f;
            break;
        }
    }
    const float max23 = SpaceModel(space) == TColorModel::cmRGB ? 255.0f : 100.0f;
    for (int i = 0; i < 3; ++i) {
        FLblCol[size_t(i)]->setText(QString(QChar(labels[i])));
        // The limit goes in before the value: after a switch from HSV to RGB, a component of 200
        // would otherwise meet a field still limited to 100. The first field got its limits above.
        if (i > 0) FNumCol[size_t(i)].setValueMax(max23);
        // Rounded to the nearer whole number on both sides of zero: a hue taken from RGB lies in -180..180, and
        // truncating -143.5 would show (and on the next field edit store) 217 degrees for 216.
        FNumCol[size_t(i)].setValue(std::floor(v[i] + 0.5f));
    }
    // From here the result leaves the pane. This also happens after a mere change of kind or
    // space, with the colours as they were.
    FPalette.SetGradientColors(fg, bg);
    TToolFormModel& m = FPalette.Model();
    m.SetForegroundColor(uint32_t(fg.r) << 16 | uint32_t(fg.g) << 8 | fg.b);
    m.SetBackgroundColor(uint32_t(bg.r) << 16 | uint32_t(bg.g) << 8 | bg.b);
    AppProfile().colorFG = MakeBGRA(fg.b, fg.g, fg.r, 255);
    AppProfile().colorBG = MakeBGRA(bg.b, bg.g, bg.r, 255);
}

// Switches the sampler to another kind or, on an Alt+click of the current kind's own button, moves
// to its next space. Other calls for the current kind only refresh.
void TColorPane::SetColSampKind(int kind, TkVGlyphButton* sender)
{
    if (FColorUpdate) return;
    {
        SFlag guard(FColorUpdate);
        const int current = FColSamp->Kind();
        if (current != kind) {
            // Saved before the switch, so each kind comes back with the space it was last used in.
            FColSpaces[size_t(current)] = FColSamp->ColorSpace();
            FColSamp->ChangeKind(kind, FColSpaces[size_t(kind)]);
            // For a choice made in the menu or loaded from the profile, the matching button has to
            // be pressed by code; the flag swallows its report.
            if (sender != FKindButtons[size_t(kind)]) FKindButtons[size_t(kind)]->setDown(true);
        } else if (sender == FKindButtons[size_t(kind)] &&
                   (sender->PressModifiers() & Qt::AltModifier) && !sender->Popup()) {
            FColSamp->setColorSpace(NextSpace(kind, FColSamp->ColorSpace()));
        }
    }
    UpdateColorView();
}

// Does not check whether the kind supports the space: the menus hide the others, and LoadSampler
// tests before it calls.
void TColorPane::ColSpaceChange(TColorPickerSpace space)
{
    if (FColorUpdate) return;
    {
        SFlag guard(FColorUpdate);
        FColSamp->setColorSpace(space);
    }
    UpdateColorView();
}

void TColorPane::LoadSampler(const CAppProfile& p)
{
    int kind = 0;
    TColorPickerSpace space = cpRGB;
    if (ReadColorSampler(p.ColorSampler, kind, space)) {
        // Kind first, since the supported spaces depend on it. If the stored value cannot be read,
        // the sampler keeps its present kind and space.
        SetColSampKind(kind, nullptr);
        if (FColSamp->Picker().SupportSpaces() & SpaceBit(space)) ColSpaceChange(space);
    }
    // The profile stores the opposite sense, a fixed bar, so the value is inverted here and again
    // in SaveSampler.
    FColSamp->Picker().setSliderColorChange(!p.rgbPalBarFixed);
    UpdateColorView();
}

void TColorPane::SaveSampler(CAppProfile& p) const
{
    // Only the current kind's space is saved; the spaces remembered for the other kinds last as
    // long as the pane.
    p.ColorSampler = StoredColorSampler(FColSamp->Kind(), FColSamp->ColorSpace());
    p.rgbPalBarFixed = !FColSamp->Picker().SliderColorChange();
}

void TColorPane::ToggleColSampChgS()
{
    if (FColorUpdate) return;
    // Flips the picker's own state instead of reading the menu's check mark, which PreparePaneMenu
    // sets from the picker at the next showing.
    FColSamp->Picker().setSliderColorChange(!FColSamp->Picker().SliderColorChange());
    UpdateColorView();
}
