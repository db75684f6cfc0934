/*
 * Draws and runs three picker buttons, each holding one value (a drawing figure, a layer blend
 * mode, an air map), with the popup that chooses it. Figure and blend mode run a modal menu inside
 * DoPopup and apply the choice before it returns. The air map opens a form instead: DoPopup
 * returns while the form is up, and the close notification keeps or restores the values and takes
 * the form down. In that form the map buttons, the curve editor and two percent values all report
 * to ParameterChange, whose guard flag stops one update from setting off another.
 */
#include "controls/ui/item_dropdowns.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/preset_preview.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/qt_graphic.h"
#include "controls/ui_fonts.h"
#include "document/layer_blend_table.h"
#include "image/tmtc.h"

namespace {

// Menu items carry 1000 + their value.
constexpr int kMenuBase = 1000;

// A menu of values below the control; the chosen value, or -1.
int RunValueMenu(QWidget* owner, int current, int first, int last, std::initializer_list<int> separators,
                 const std::function<std::string(int)>& name)
{
    QMenu menu(owner);
    for (int v = first; v <= last; ++v) {
        // A separator goes above each listed value, so {1, 4} puts lines before the entries 1 and
        // 4.
        if (std::find(separators.begin(), separators.end(), v) != separators.end()) menu.addSeparator();
        QAction* a = menu.addAction(QString::fromStdString(name(v)));
        a->setData(kMenuBase + v);
        a->setCheckable(true);
        a->setChecked(v == current);
    }
    QAction* chosen = ExecPopupMenu(menu, owner->mapToGlobal(QPoint(0, owner->height())));
    if (!chosen) return -1;
    // An action without data would read as 0 and give -1000 here, which the range check turns into
    // -1 like a cancelled menu.
    const int v = chosen->data().toInt() - kMenuBase;
    return v >= first && v <= last ? v : -1;
}

// The falloff curve drawn into a surface's rectangle.
void DrawCurve(TMemoryGraphic& img, const TRect& r, uint8_t map, float flat, float add, TColor32 ink)
{
    // An empty rectangle is normal here: a surface still at 1 x 1 leaves nothing after the callers
    // take off their margins.
    if (r.Right - r.Left <= 0 || r.Bottom - r.Top <= 0 || !img.GetPrepared()) return;
    TMTC tmp(img.Width(), img.Height());
    if (!tmp.isEnable()) return;
    // The curve is drawn over a copy of the whole surface, so the pixels already there form its
    // background. Rows are copied one by one at 4 bytes a pixel.
    for (int32_t y = 0; y < img.Height(); ++y) std::memcpy(tmp.pixelAt(0, y), img.GetScanLine(y), size_t(img.Width()) * 4);
    const sRect sr{r.Left, r.Top, r.Right, r.Bottom};
    // The ink is passed as 0xRRGGBB. When the drawing fails, the surface stays untouched because
    // nothing has been copied back yet.
    if (!DrawAirMapCurve(tmp, sr, map, flat, add, uint32_t(ink.r) << 16 | uint32_t(ink.g) << 8 | ink.b)) return;
    // Only the curve's rectangle changes (alpha kept as the surface had it).
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x) {
            const sBGRA p = *tmp.pixelAt(x, y);
            TColor32* d = img.Seek(x, y);
            d->b = p.B, d->g = p.G, d->r = p.R;
        }
}

}  // namespace

std::string GetBlendModeName(uint8_t bm) { return GetLayerModeName(BlendModeToLayerMode(bm)); }

// ---------------------------------------------------------------- figures

TSubPaintDropDown::TSubPaintDropDown(QWidget* parent) : TItemPicker(parent)
{
    // The margin has to be set before setPickerType, which runs Layout and reads it. That call
    // also draws the face with this class's overrides, which the base constructor could not reach.
    FMargin = true;
    setPickerType(ipDrop);
}

void TSubPaintDropDown::setSubPaintMode(TSubPaintMode m)
{
    if (m == FSubPaintMode) return;
    FSubPaintMode = m;
    // Hover and enabled state are unchanged, so the colours can stay and only the icon surface and
    // the final image are rebuilt.
    UpdateWork();
    DrawImages();
    if (OnChange) OnChange();
}

void TSubPaintDropDown::UpdateColors()
{
    // The glyph state is chosen here because Redraw calls UpdateColors before UpdateWork, which
    // fetches the glyph in that state.
    FGlyphState = !isEnabled() ? gsDisabled : (FHover & PartBit(ippIcon)) ? gsActive : gsNone;
    TItemPicker::UpdateColors();
}

void TSubPaintDropDown::UpdateWork()
{
    TItemPicker::UpdateWork();
    FWork.Clear();
    // The glyph is found by adding the mode to kgDrawLocus, so the glyph list must keep the
    // figures in the same order as TSubPaintMode, without gaps.
    const TMemoryGraphic& g = GlyphManager().GetGlyphs(TkVGlyphType(int(kgDrawLocus) + int(FSubPaintMode)), FGlyphState);
    const int32_t x = (FWork.Width() - g.Width()) / 2, y = (FWork.Height() - g.Height()) / 2;
    FWork.BlendImage(x, y, g.Width(), g.Height(), g, 0, 0, BlendNormal, BlendKeep);
}

bool TSubPaintDropDown::DoPopup(int value)
{
    if (!parentWidget()) return false;
    // The menu runs its own event loop, in which this control may be destroyed; the pointer then
    // reads null and no member may be touched.
    QPointer<TSubPaintDropDown> self(this);
    const int v = RunValueMenu(this, value, spmDrawLocus, spmDrawPolygon, {1, 4}, [](int m) {
        std::string t;
        GetSubPaintModeName(uint8_t(m), t);
        return t;
    });
    if (!self) return false;
    if (v >= 0 && v != FSubPaintMode) setSubPaintMode(TSubPaintMode(v));
    PopupClosed();
    // The result tells the press handler whether a popup is still open. The menu has already
    // closed here, so it is false even after a choice.
    return false;
}

// ---------------------------------------------------------------- blend modes

TBlendModeDropDown::TBlendModeDropDown(QWidget* parent) : TItemPicker(parent)
{
    FMargin = true;
    // The name must be ready before setPickerType, because that call already draws it through
    // UpdateWork.
    FBlendModeName = GetBlendModeName(FBlendMode);
    setPickerType(ipDrop);
}

void TBlendModeDropDown::setBlendMode(TBlendMode m)
{
    if (m == FBlendMode) return;
    FBlendModeName = GetBlendModeName(m);
    FBlendMode = m;
    UpdateWork();
    DrawImages();
    if (OnChange) OnChange();
}

void TBlendModeDropDown::UpdateWork()
{
    TItemPicker::UpdateWork();
    FWork.Clear();
    // Leaves 4 pixels free at the left and right; a name too long for the rest ends in an
    // ellipsis.
    TRect r = BoundsOf(4, 0, FWork.Width() - 8, FWork.Height());
    TUIFont f = DefaultUIFont();
    FWork.DrawText(FBlendModeName, r, f, FIconGlyph, kDT_SINGLELINE | kDT_VCENTER | kDT_END_ELLIPSIS | kDT_NOPREFIX);
}

bool TBlendModeDropDown::DoPopup(int value)
{
    if (!parentWidget()) return false;
    // Both the begin and the end layer of a set count as the set, and their menu starts at
    // pass-through; for other layers it starts at the standard mode.
    const bool set = LayerType == ltSetBegin || LayerType == ltSetEnd;
    QPointer<TBlendModeDropDown> self(this);
    const int v = RunValueMenu(this, value, set ? bmPassThrough : bmStandard, bmLuminosity, {2, 6, 11, 17, 19},
                               [](int m) { return GetBlendModeName(uint8_t(m)); });
    if (!self) return false;
    if (v >= 0 && v != FBlendMode) setBlendMode(TBlendMode(v));
    PopupClosed();
    return false;
}

// ---------------------------------------------------------------- air-map curve control

TAirMapControl::TAirMapControl(QWidget* parent) : TGraphicControl(parent), FImage(1, 1, SysColor32Window)
{
    resize(98, 96);
}

void TAirMapControl::SetParams(TPaintAirMap map, float flat, float add)
{
    // The exact comparison keeps an unchanged value silent: no redraw and no OnChange. setAirMap,
    // setFlat and setAdd all come through here.
    if (map == FAirMap && flat == FFlat && add == FAdd) return;
    FAirMap = map;
    FFlat = flat;
    FAdd = add;
    DrawImages();
    if (OnChange) OnChange();
}

void TAirMapControl::DrawImages()
{
    if (!FImage.GetPrepared()) return;
    const int32_t W = FImage.Width(), H = FImage.Height();
    FImage.setColor(SysColor32Window);
    FImage.Clear();
    FImage.DrawRectangle(BoundsOf(0, 0, W, H), 1, SysColor32GrayText, BlendReplace, BlendKeep);
    const TRect inner{7, 7, W - 7, H - 7};
    DrawCurve(FImage, inner, FAirMap, FFlat, FAdd, SysColor32GrayText);
    if (!ReadOnly()) {
        // Flatness 0 lies in the middle and 1 at the right edge. At a width of 98 the inner area
        // runs from 7 to 91, so 0 gives x = 49 and 1 gives x = 91.
        const int32_t x = int32_t(std::trunc(float(inner.Right - inner.Left) * (FFlat * 0.5f + 0.5f) + float(inner.Left) + 0.5f));
        // Lift grows upwards while y grows downwards, hence 1 - FAdd. At a height of 96, lift 0
        // gives y = 89 and lift 1 gives y = 7.
        const int32_t y = int32_t(std::trunc((1.0f - FAdd) * float(inner.Bottom - inner.Top) + float(inner.Top) + 0.5f));
        TColor32 line = SysColor32Highlight;
        line.a = 128;
        FImage.FillRectangle(BoundsOf(x, 2, 1, H - 4), line, BlendNormal, BlendKeep);
        FImage.FillRectangle(BoundsOf(2, y, W - 4, 1), line, BlendNormal, BlendKeep);
        FImage.FillCircle(sPos{x - 2, y - 2}, 5, SysColor32Highlight, BlendNormal, BlendKeep);
        FImage.FillCircle(sPos{x - 1, y - 1}, 3, SysColor32HighlightText, BlendNormal, BlendKeep);
    }
    update();
}

void TAirMapControl::resizeEvent(QResizeEvent* e)
{
    TGraphicControl::resizeEvent(e);
    // The image is made again only for a new size, and at least 1 x 1 even if the widget has no
    // area.
    if (width() == FImage.Width() && height() == FImage.Height()) return;
    FImage.SetSize(std::max(width(), 1), std::max(height(), 1));
    DrawImages();
}

void TAirMapControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawGraphic(p, FImage, 0, 0);
}

// Turns a pointer position into both values. At 98 x 96, x = 47 gives flatness 0 and x = 90 gives
// 1, while the left half clamps to 0; y = 4 gives lift 1, y = 46 gives 0.5 and y = 88 gives 0. The
// clamps let a drag run on outside the control. Unlike SetParams, this raises OnChange even when
// neither value moved.
void TAirMapControl::dragTo(QPointF p)
{
    const float W = float(width()), H = float(height());
    const float flat = std::clamp(2.0f * (float(p.x()) - 4.0f) / (W - 12.0f) - 1.0f, 0.0f, 1.0f);
    const float add = std::clamp(1.0f - (float(p.y()) - 4.0f) / (H - 12.0f), 0.0f, 1.0f);
    FFlat = flat;
    FAdd = add;
    DrawImages();
    if (OnChange) OnChange();
}

void TAirMapControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !CanTakeMouse()) return;
    const QPointF p = e->position();
    // A press on the outer two pixels starts no drag, but a drag begun further in may cross them.
    if (p.x() < 2 || p.y() < 2 || p.x() >= width() - 2 || p.y() >= height() - 2) return;
    FDragging = true;
    dragTo(p);
}

void TAirMapControl::mouseMoveEvent(QMouseEvent* e)
{
    if (FDragging) dragTo(e->position());
}

void TAirMapControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) FDragging = false;
}

// ---------------------------------------------------------------- air-map drop-down

TAirMapDropDown::TAirMapDropDown(QWidget* parent) : TItemPicker(parent)
{
    FMargin = true;
    for (TNumMngr* m : {&FNumFlat, &FNumAdd}) {
        // Both values are kept in percent, 0 to 100, while the curve editor and DrawCurve take
        // fractions; the division by 100 happens wherever one is handed to the other.
        m->SetValues(nullptr, 0, 0, 100);
        m->setAmount(1);
    }
    setPickerType(ipDrop);
}

TAirMapDropDown::~TAirMapDropDown()
{
    if (FPopupForm) {
        // Cleared first so that hiding the form cannot call PopupFormClose on an object that is
        // being destroyed.
        FPopupForm->OnPopupClose = nullptr;
        DestroyPopupForm();
    }
}

// Another type starts from pamNo with both amounts at 0, so a caller that wants a certain map must
// set it afterwards. The face is redrawn by setPickerType through Layout. With pamtNo the button
// has no drop part, and a press switches the map directly.
void TAirMapDropDown::setAirMapType(TPaintAirMapType t)
{
    if (t == FAirMapType) return;
    FAirMapType = t;
    FAirMap = pamNo;
    FNumFlat.setValue(0);
    FNumAdd.setValue(0);
    setPickerType(t == pamtNo ? ipIcon : ipDrop);
}

void TAirMapDropDown::setAirMap(TPaintAirMap m)
{
    if (m == FAirMap) return;
    FAirMap = m;
    UpdateWork();
    DrawImages();
    if (OnChange) OnChange();
}

void TAirMapDropDown::setFlat(float v)
{
    if (v == FNumFlat.Value()) return;
    FNumFlat.setValue(v);
    UpdateWork();
    DrawImages();
    if (OnChange) OnChange();
}

void TAirMapDropDown::setAdd(float v)
{
    if (v == FNumAdd.Value()) return;
    FNumAdd.setValue(v);
    UpdateWork();
    DrawImages();
    if (OnChange) OnChange();
}

void TAirMapDropDown::UpdateWork()
{
    TItemPicker::UpdateWork();
    FWork.Clear();
    DrawCurve(FWork, TRect{2, 2, FWork.Width() - 2, FWork.Height() - 2}, FAirMap, FNumFlat.Value() / 100.0f,
              FNumAdd.Value() / 100.0f, FIconGlyph);
}

void TAirMapDropDown::mousePressEvent(QMouseEvent* e)
{
    TItemPicker::mousePressEvent(e);
    // Without a popup the press toggles between two maps. Every map but pamFlat goes to pamFlat,
    // so after a change of type the presses give pamFlat, pamCircle, pamFlat and so on.
    if (e->button() == Qt::LeftButton && FAirMapType == pamtNo && CanTakeMouse())
        setAirMap(FAirMap == pamFlat ? pamCircle : pamFlat);
}

TItemButton* TAirMapDropDown::MapButton(TPaintAirMap m) const { return m < kPaintAirMapCount ? FButtons[m] : nullptr; }

// Builds the form and its hooks, or returns false while one exists. The form owns the widgets made
// here; the members only point to them. FAirMapControl and the edits exist only in the larger
// layout, so other code has to test them for null.
bool TAirMapDropDown::CreatePopupForm()
{
    if (FPopupForm) return false;
    FPopupForm = new TPopupBaseForm(this);
    TPopupBaseForm* f = FPopupForm;
    auto button = [&](TPaintAirMap m, int left) {
        auto* b = new TItemButton(f);
        b->setGeometry(left, 2, 28, 28);
        b->setGroupIndex(1);
        b->OnOwnerDraw = [this](TItemPicker* p, TMemoryGraphic& img) { DrawMapButton(p, img); };
        // Attached after setGroupIndex, which calls setDown(false) and would otherwise report a
        // change while the form is being built.
        b->OnDown = [this, b] { ParameterChange(EParam::Button, b); };
        // The map must be stored before Redraw, because the drawing hook reads it from this
        // property.
        b->setProperty("airMap", int(m));
        FButtons[m] = b;
        b->Redraw();
    };
    if (FAirMapType == pamt2) {
        // Buttons are 28 wide and 30 apart, starting at 2: five need 2 + 5 * 30 = 152, and the six
        // below need 182.
        f->resize(152, 32);
        button(pamPinTop, 2);
        button(pamRoundTop, 32);
        button(pamLinear, 62);
        button(pamCircle, 92);
        button(pamFlat, 122);
    } else {
        f->resize(182, 130);
        button(pamPinTop, 2);
        button(pamGamma, 32);
        button(pamRoundTop, 62);
        button(pamLinear, 92);
        button(pamSquare, 122);
        button(pamCircle, 152);
        FAirMapControl = new TAirMapControl(f);
        FAirMapControl->setGeometry(2, 32, 98, 96);
        FLblFlat = new TkVGlyphLabel(f);
        FLblFlat->setGlyphType(kgFlat);
        FLblFlat->setGeometry(131, 36, 16, 16);
        FEdtFlat = new TNumLabelEdit(f);
        FEdtFlat->setGeometry(151, 36, 28, 16);
        FEdtFlat->setAssociate(&FNumFlat);
        FLblAdd = new TkVGlyphLabel(f);
        FLblAdd->setGlyphType(kgAdd);
        FLblAdd->setGeometry(131, 54, 16, 16);
        FEdtAdd = new TNumLabelEdit(f);
        FEdtAdd->setGeometry(151, 54, 28, 16);
        FEdtAdd->setAssociate(&FNumAdd);
        FAirMapControl->OnChange = [this] { ParameterChange(EParam::Curve); };
        FNumFlat.setOnChange([this] { ParameterChange(EParam::Flat); });
        FNumAdd.setOnChange([this] { ParameterChange(EParam::Add); });
        // Carries the current percentages into the new editor, which starts at 0. Each call also
        // redraws the button and raises OnChange.
        ParameterChange(EParam::Flat);
        ParameterChange(EParam::Add);
    }
    return true;
}

void TAirMapDropDown::DestroyPopupForm()
{
    // The hooks go first, as the values outlive the form and a later change must not run popup
    // code. The pointers follow, because their widgets are freed with the form.
    FNumFlat.setOnChange(nullptr);
    FNumAdd.setOnChange(nullptr);
    for (TItemButton*& b : FButtons) b = nullptr;
    FAirMapControl = nullptr;
    FLblFlat = FLblAdd = nullptr;
    FEdtFlat = FEdtAdd = nullptr;
    if (FPopupForm) {
        // Freed after the close notification that asked for it has returned.
        FPopupForm->hide();
        FPopupForm->deleteLater();
        // Cleared at once although the form is freed later, so that the next press can already
        // create a new one.
        FPopupForm = nullptr;
    }
}

// Takes a change from one part of the popup to the others. While the flag is set, the hooks fired
// by these updates return at the top, so a drag in the editor ends in one pass with one OnChange.
void TAirMapDropDown::ParameterChange(EParam from, TItemButton* button)
{
    if (FParameterUpdate) return;
    FParameterUpdate = true;
    if (from == EParam::Button) {
        // The shown button is down only if it was really chosen; the map is assigned directly
        // because the redraw and OnChange come at the end for every source.
        if (button && button->Down()) {
            FAirMap = TPaintAirMap(button->property("airMap").toInt());
            if (FAirMapControl) FAirMapControl->setAirMap(FAirMap);
        }
    } else if (from == EParam::Flat) {
        if (FAirMapControl) FAirMapControl->setFlat(FNumFlat.Value() / 100.0f);
    } else if (from == EParam::Add) {
        if (FAirMapControl) FAirMapControl->setAdd(FNumAdd.Value() / 100.0f);
    } else if (FAirMapControl) {
        // Scales the editor's fraction to the range of the value: 0.25 on 0 to 100 gives 25.
        FNumFlat.setValue(FNumFlat.ValueMin() + (FNumFlat.ValueMax() - FNumFlat.ValueMin()) * FAirMapControl->Flat());
        FNumAdd.setValue(FNumAdd.ValueMin() + (FNumAdd.ValueMax() - FNumAdd.ValueMin()) * FAirMapControl->Add());
    }
    // Released before OnChange, so that a handler may set values of its own and have them carried
    // to the other parts.
    FParameterUpdate = false;
    for (TItemButton* b : FButtons)
        if (b) b->Redraw();
    UpdateWork();
    DrawImages();
    if (OnChange) OnChange();
}

void TAirMapDropDown::DrawMapButton(TItemPicker* button, TMemoryGraphic& img) { DrawAirMapButton(button, img); }

void DrawAirMapButton(TItemPicker* button, TMemoryGraphic& img)
{
    img.Clear();
    const TColor32 ink = !button->isEnabled()                       ? SysColor32GrayText
                         : (button->Hover() & PartBit(ippIcon)) ? SysColor32Highlight
                                                                  : SysColor32WindowText;
    // Flatness and lift are passed as 0, so a button shows the bare shape of its map whatever the
    // current settings are.
    DrawCurve(img, TRect{2, 2, img.Width() - 2, img.Height() - 2}, uint8_t(button->property("airMap").toInt()), 0, 0, ink);
}

bool TAirMapDropDown::DoPopup(int)
{
    if (!CreatePopupForm()) return false;
    // Both hooks must be in place before ShowPopUp, as the open handler saves the values that a
    // cancel restores.
    FPopupForm->OnPopupOpen = [this](TPopupBaseForm*) { PopupFormOpen(); };
    FPopupForm->OnPopupClose = [this](TPopupBaseForm*) { PopupFormClose(); };
    const QPoint at = mapToGlobal(QPoint(0, height()));
    const QPoint tl = mapToGlobal(QPoint(0, 0));
    const TRect exclude{tl.x(), tl.y(), tl.x() + width(), tl.y() + height()};
    FPopupForm->ShowPopUp(at.x(), at.y(), &exclude);
    // Reports the popup as open, which keeps the pressed look until PopupFormClose calls
    // PopupClosed.
    return true;
}

void TAirMapDropDown::PopupFormOpen()
{
    FOldAirMap = FAirMap;
    FOldFlat = FNumFlat.Value();
    FOldAdd = FNumAdd.Value();
    if (TItemButton* b = MapButton(FAirMap)) {
        // The guard lets the button go down, and the editor take its values below, without
        // counting as a change by the user.
        FParameterUpdate = true;
        b->setDown(true);
        FParameterUpdate = false;
    }
    if (FAirMapControl) {
        FParameterUpdate = true;
        FAirMapControl->SetParams(FAirMap, FNumFlat.Value() / 100.0f, FNumAdd.Value() / 100.0f);
        FParameterUpdate = false;
    }
}

void TAirMapDropDown::PopupFormClose()
{
    // Any result but acceptance puts the saved values back; setters whose value did not change do
    // nothing. This must come before DestroyPopupForm, which drops the form that holds the result.
    if (FPopupForm && FPopupForm->PopupResult() != kPopupAccepted) {
        setAirMap(FOldAirMap);
        setFlat(FOldFlat);
        setAdd(FOldAdd);
    }
    DestroyPopupForm();
    PopupClosed();
}
