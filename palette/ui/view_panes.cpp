/*
 * Three dock panes that watch and steer a document window: a reduced picture with zoom and
 * rotation fields, a magnifier around a point, and a readout of colour, place and drag. Each holds
 * a window pointer that SetWindow replaces and that may be null. In the navigator, changes run
 * both ways: a field's model calls SetDisplayScale or SetDisplayRotation, which passes the value
 * to the window, and FollowView brings the window's values back, with a flag in each setter
 * stopping the echo. The pictures are prepared in the panes' own bitmaps first, and the paint
 * events only draw those.
 */
#include "palette/ui/view_panes.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/profile.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/qt_graphic.h"
#include "document/paper.h"
#include "palette/navigator_values.h"
#include "palette/ui/pane_host.h"
#include "palette/pane_settings.h"
#include "image/ttc.h"

namespace {

// Copies the pixels row by row, since a QImage scan line may be padded, and forces the top byte to
// 0xFF as Format_RGB32 expects. The result owns its pixels and does not depend on m afterwards.
QImage ToQImage(const TMTC& m)
{
    QImage img(m.Width(), m.Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < m.Height(); ++y) {
        const sBGRA* src = m.pixelAt(0, y);
        auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int32_t x = 0; x < m.Width(); ++x) dst[x] = src[x].all | 0xFF000000u;
    }
    return img;
}

constexpr double kPi = std::numbers::pi;

}  // namespace

// ================================================================ navigator

TNavigatorPane::TNavigatorPane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("ナビゲータ");
    setMinimumSize(210, 96);
    // The view's outline in the highlight colour, as selections are marked elsewhere.
    FPicture.borderColor = SysColor32Highlight;
    // Move events then arrive only while a button is held, which is all the drags over the picture
    // need.
    setMouseTracking(false);
    BuildMenu();
    BuildFields();
}

// Sets up the two models before the editors that attach to them. Typing, sliding, label drags and
// the zoom buttons all change a model, and the model's change callback is the one way from there
// to the window.
void TNavigatorPane::BuildFields()
{
    // The range in percent matches the factors SetDisplayScale clamps to: 3.125 is 1/32 and 3200
    // is 32.
    FNumDispScale.SetValues(nullptr, 100.0f, 3.125f, 3200.0f);
    FNumDispScale.SetWraps(nullptr, false, 3.125f, 3200.0f);
    FNumDispScale.setValueDefault(100.0f);
    FNumDispScale.setOnChange([this] {
        if (FWindow) SetDisplayScale(vsScaleField, FNumDispScale.Value() / 100.0f);
    });
    FNumDispRot.SetValues(nullptr, 0.0f, -180.0f, 180.0f);
    FNumDispRot.SetWraps(nullptr, true, -180.0f, 180.0f);
    // The field holds degrees and the setter takes radians, so 90 goes in as about 1.571. No
    // window test is needed here, because SetDisplayRotation makes its own.
    FNumDispRot.setOnChange([this] { SetDisplayRotation(vsRotationField, float(double(FNumDispRot.Value()) * kPi / 180.0)); });

    auto edit = [this](TNumMngr& num, const char* hint) {
        auto* e = new TNumLabelEditPopup(this);
        e->setFormatString("%1.1f");
        e->setAssociate(&num);
        e->setToolTip(HintToolTip(hint));
        return e;
    };
    FEdtDispScale = edit(FNumDispScale, "表示倍率|表示倍率を変更, Ctrl++( Ctrl+Space+クリック ): 拡大, "
                                        "Ctrl+-( Ctrl+Aｌｔ+Space+クリック ): 縮小");
    FEdtDispRot = edit(FNumDispRot, "表示角度|表示角度を変更( Alt+ドラッグ ), Alt+クリック: 表示角度 0°");
    // The sliders bend so that 100 % sits in the middle; Shift stops them on the zoom table and on
    // 15-degree steps.
    FEdtDispScale->OnInFilter = [](float& p) { p = DispScaleInFilter(p); };
    // adjustDisplay() is asked at every call, so pressing or releasing Shift in the middle of a
    // slide takes effect at once.
    FEdtDispScale->OnOutFilter = [this](float& p) {
        p = DispScaleOutFilter(p, adjustDisplay(), [this](int32_t s, bool up) { return zoomStep(s, up); });
    };
    FEdtDispRot->OnOutFilter = [this](float& p) { p = DispRotOutFilter(p, adjustDisplay()); };
    // Tab and Shift+Tab both lead to the other field, as there are only two.
    FEdtDispScale->TabNext = FEdtDispScale->TabPrev = FEdtDispRot;
    FEdtDispRot->TabNext = FEdtDispRot->TabPrev = FEdtDispScale;
    FStaticDispScale = new QLabel("%", this);
    FStaticDispRot = new QLabel(QString::fromUtf8("°"), this);

    auto label = [this](TkVGlyphType glyph) {
        auto* l = new TkVGlyphLabel(this);
        l->setGlyphType(glyph);
        return l;
    };
    FLblDispScale = label(kgZoom);
    FLblDispRot = label(kgDegree);
    // A sideways drag on a label moves its field as the field's slider would, inside one zoom or
    // rotation of the window, when the profile allows label drags.
    FLblDispScale->OnBeginDrag = [this](float& position) {
        // Leaving here keeps FLabelDrag as it was, normally labelNone, so the OnDrag calls that
        // follow change nothing and no zoom is begun that would need an end.
        if (!AppProfile().EnbLblDrag || FWindow == nullptr) return;
        FWindow->paneBeginZoom();
        // The window is remembered along with the kind of drag, so that the end call goes to the
        // window that got the begin call and not to one set in between.
        FLabelDrag = labelZoom, FLabelWindow = FWindow;
        // The drag counts in the slider's bent coordinates: the model's position passes the in
        // filter here, and OnDrag sends the moved position back through the out filter before the
        // model takes it.
        position = DispScaleInFilter(FNumDispScale.Position());
    };
    FLblDispScale->OnDrag = [this](float position) {
        if (!AppProfile().EnbLblDrag || FLabelDrag != labelZoom) return;
        FNumDispScale.setPosition(
            DispScaleOutFilter(position, adjustDisplay(), [this](int32_t s, bool up) { return zoomStep(s, up); }));
    };
    FLblDispRot->OnBeginDrag = [this](float& position) {
        if (!AppProfile().EnbLblDrag || FWindow == nullptr) return;
        FWindow->paneBeginRotate();
        FLabelDrag = labelRotate, FLabelWindow = FWindow;
        // The rotation slider has no in filter, so the model's position is used as it is.
        position = FNumDispRot.Position();
    };
    FLblDispRot->OnDrag = [this](float position) {
        if (!AppProfile().EnbLblDrag || FLabelDrag != labelRotate) return;
        FNumDispRot.setPosition(DispRotOutFilter(position, adjustDisplay()));
    };
    // What a drag began is ended, whatever the profile says meanwhile.
    FLblDispScale->OnEndDrag = FLblDispRot->OnEndDrag = [this](float) {
        // If the window was replaced during the drag, SetWindow has already ended the zoom or
        // rotation and reset these fields, so nothing is ended twice.
        if (FLabelWindow != nullptr && FLabelWindow == FWindow) {
            if (FLabelDrag == labelZoom) FWindow->paneEndZoom();
            if (FLabelDrag == labelRotate) FWindow->paneEndRotate();
        }
        FLabelDrag = labelNone, FLabelWindow = nullptr;
    };

    auto button = [this](TkVGlyphType glyph, const char* hint, bool zoomIn) {
        auto* b = new TkVGlyphButton(this);
        b->setGlyphType(glyph);
        b->setToolTip(HintToolTip(hint));
        // The second press of a quick pair arrives as a double click; giving it the same handler
        // makes fast clicking step once per press.
        b->OnClick = b->OnDblClick = [this, zoomIn] { ZoomClick(zoomIn); };
        return b;
    };
    FBtnZoomOut = button(kgZoomOut, "縮小表示", false);
    FBtnZoomIn = button(kgZoomIn, "拡大表示", true);
    NameControls({{FLblDispScale, "FLblDispScale"}, {FEdtDispScale, "EdtDispScale"},
                  {FStaticDispScale, "StaticDispScale"}, {FBtnZoomOut, "FBtnZoomOut"}, {FBtnZoomIn, "FBtnZoomIn"},
                  {FLblDispRot, "FLblDispRot"}, {FEdtDispRot, "EdtDispRot"}, {FStaticDispRot, "StaticDispRot"}});
    PlaceFields();
    UpdateNavigatorView();
}

// Places the row of fields just under the preview. The row depends on the preview's height, so it
// is laid out again at each resize.
void TNavigatorPane::PlaceFields()
{
    const int32_t y = kPreviewTop + previewHeight() + 1;
    // Each field is as wide as its widest value needs ("3200.0"); what it takes beyond its width by
    // design moves what follows it to the right.
    FEdtDispScale->resize(kFieldWidth, 17);
    FEdtDispRot->resize(kFieldWidth, 17);
    const int32_t scaleW = std::max(kFieldWidth, FEdtDispScale->FittingWidth());
    const int32_t rotW = std::max(kFieldWidth, FEdtDispRot->FittingWidth());
    // a is the extra width of the scale field and b that of both fields together. If the scale
    // field needs 8 pixels more and the rotation field 5, a is 8 and b is 13: the buttons move by
    // 8 and the degree sign by 13.
    const int32_t a = scaleW - kFieldWidth, b = a + rotW - kFieldWidth;
    FLblDispScale->setGeometry(0, y + 1, 16, 16);
    FEdtDispScale->setGeometry(17, y, scaleW, 17);
    FStaticDispScale->setGeometry(69 + a, y + 1, 13, 16);
    FBtnZoomOut->setGeometry(83 + a, y, 20, 17);
    FBtnZoomIn->setGeometry(103 + a, y, 20, 17);
    FLblDispRot->setGeometry(127 + a, y + 1, 16, 16);
    FEdtDispRot->setGeometry(144 + a, y, rotW, 17);
    FStaticDispRot->setGeometry(197 + b, y + 1, 13, 16);
}

// The whole row is enabled or disabled together, and it needs a window, a document in it and a
// view that may change.
void TNavigatorPane::UpdateNavigatorView()
{
    // A window whose view may not change (a cursor-key move runs) takes no zoom or turn.
    const bool on = FWindow != nullptr && FWindow->paneDocument() != nullptr && FWindow->paneCanChangeView();
    for (QWidget* w : std::initializer_list<QWidget*>{FLblDispScale, FEdtDispScale, FStaticDispScale, FBtnZoomOut,
                                                      FBtnZoomIn, FLblDispRot, FEdtDispRot, FStaticDispRot})
        w->setEnabled(on);
}

// True when exactly one of Shift and ForceDispParam is on. With the setting off, Shift turns the
// stepping on; with it on, values step by themselves and Shift lets them move freely.
bool TNavigatorPane::adjustDisplay() const
{
    const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    return shift != AppProfile().ForceDispParam;
}

// Without a window there is no zoom table to ask, and the scale comes back unchanged.
int32_t TNavigatorPane::zoomStep(int32_t scale, bool up) const
{
    return FWindow ? FWindow->paneZoomTableStep(scale, up) : scale;
}

// Carries a zoom factor, where 1.0 is 100 %, to the sides that do not have it yet. The sender
// names where the change came from, and that side is not written: a change from the field skips
// the field, one from the window skips the window.
void TNavigatorPane::SetDisplayScale(TViewSender sender, float factor)
{
    // Writing the field's number can run its change callback, which leads back here. The flag ends
    // that second call before it reaches the window.
    if (FScaleUpdate) return;
    FScaleUpdate = true;
    factor = std::clamp(factor, 1.0f / 32.0f, 32.0f);
    if (sender != vsScaleField) FNumDispScale.SetNumber(nullptr, factor * 100.0f);
    if (sender != vsWindow && FWindow != nullptr) {
        if (FWindow->paneCanChangeView()) {
            // Rounded, not truncated: a table entry such as 133.33 % comes back from its percentage
            // as 47999.99 units and must stay on the table.
            FWindow->paneChangeZoom(int32_t(std::lround(double(factor) * kZoomUnits100)), false);
            RefreshBorder();
        } else {
            // A window busy drawing keeps its view, and the field shows it.
            FNumDispScale.SetNumber(nullptr, FWindow->paneZoomLevel() * 100.0f);
        }
    }
    // Runs while the flag is still set, so a listener that calls SetDisplayScale in return is
    // ignored instead of starting another round.
    if (displayScaleChanged) displayScaleChanged(factor);
    FScaleUpdate = false;
}

// The counterpart of SetDisplayScale for the angle, with the same guard and sender rules. rad has
// the window's sign when the window sends it and the field's sign otherwise; after the flip below,
// both cases continue in the field's sign.
void TNavigatorPane::SetDisplayRotation(TViewSender sender, float rad)
{
    if (FRotationUpdate) return;
    FRotationUpdate = true;
    // The field shows the view's angle with the opposite sign to the window's own.
    if (sender == vsWindow) rad = -rad;
    // A window angle of 0.5 rad was turned into -0.5 above and shows as about -28.6 degrees.
    const float degrees = float(double(rad) * 180.0 / kPi);
    if (sender != vsRotationField) FNumDispRot.SetNumber(nullptr, degrees);
    if (sender != vsWindow && FWindow != nullptr) {
        if (FWindow->paneCanChangeView()) {
            // The first argument is true unless the window reports a rotation already running, as
            // it may during a label drag. The angle is negated to get back to the window's sign:
            // 30 in the field is sent as -30.
            FWindow->paneRotate(!FWindow->paneRotating(), -degrees);
            RefreshBorder();
        } else {
            FNumDispRot.SetNumber(nullptr, float(-double(FWindow->paneViewRad()) * 180.0 / kPi));
        }
    }
    FRotationUpdate = false;
}

// Brings the fields in line with the window. Sending as vsWindow makes the setters write only the
// fields, so the view is not changed by its own report.
void TNavigatorPane::FollowView()
{
    if (FWindow == nullptr || FWindow->paneDocument() == nullptr) return;
    SetDisplayScale(vsWindow, FWindow->paneZoomLevel());
    SetDisplayRotation(vsWindow, FWindow->paneViewRad());
}

void TNavigatorPane::ZoomClick(bool zoomIn)
{
    if (FWindow == nullptr) return;
    // Only the model is set; its change callback then sends the new percentage to the window
    // through SetDisplayScale.
    FNumDispScale.setValue(ZoomButtonStep(FNumDispScale.Value(), zoomIn, [this](int32_t s, bool up) { return zoomStep(s, up); }));
}

void TNavigatorPane::BuildMenu()
{
    auto* menu = new QMenu(this);
    QAction* counter = menu->addAction(QString::fromUtf8("プレビューでの回転を反転する(&R)"));
    counter->setCheckable(true);
    menu->addSeparator();
    struct SFixed {
        int32_t side;
        const char* caption;
    };
    static constexpr SFixed kFixed[] = {
        {32, "32 x 32(&1)"}, {64, "64 x 64(&2)"}, {96, "96 x 96(&3)"}, {128, "128 x 128(&4)"}};
    // Local to this function, so the aboutToShow handler below captures it by copy.
    std::vector<std::pair<QAction*, int32_t>> fixed;
    for (const SFixed& f : kFixed) {
        QAction* a = menu->addAction(QString::fromUtf8(f.caption));
        a->setCheckable(true);
        fixed.emplace_back(a, f.side);
        QObject::connect(a, &QAction::triggered, this, [this, side = f.side] { setForceSize(true, {side, side}); });
    }
    QAction* custom = menu->addAction(QString::fromUtf8("最大サイズの指定...(&C)"));
    custom->setCheckable(true);
    QAction* free = menu->addAction(QString::fromUtf8("最大サイズを指定しない(&0)"));
    free->setCheckable(true);
    // Every item but the free one forces the size, the counter-rotation's included.
    QObject::connect(counter, &QAction::triggered, this, [this] {
        setForceSize(true, forceSize());
        setCounterRotate(!counterRotate());
    });
    QObject::connect(custom, &QAction::triggered, this, [this] {
        // The size is forced before the dialog asks, so cancelling it still leaves the current
        // size forced. An unset askMaxSize has the same result.
        setForceSize(true, forceSize());
        sSize size = forceSize();
        if (askMaxSize && askMaxSize(size)) setForceSize(true, size);
    });
    QObject::connect(free, &QAction::triggered, this, [this] { setForceSize(false, forceSize()); });
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, counter, fixed, custom, free] {
        // The marks are worked out anew each time the menu opens, because a checkable action flips
        // its own mark when clicked, whatever the state became.
        counter->setChecked(counterRotate());
        free->setChecked(!forced());
        bool known = false;
        for (const auto& [a, side] : fixed) {
            const bool on = forced() && forceSize().x == side && forceSize().y == side;
            a->setChecked(on);
            known = known || on;
        }
        // A forced size that is none of the four squares, such as 100 x 80, marks the custom item.
        // If 64 x 64 was entered by hand, the fixed item is marked instead.
        custom->setChecked(forced() && !known);
    });
    SetPopupMenu(menu);
}

void TNavigatorPane::LoadSettings(const CAppProfile& p)
{
    // Starts from the current size, which ReadNavigatorSize gets by reference to fill in.
    sSize size = forceSize();
    const bool forced = ReadNavigatorSize(p.NavigatorContains, size);
    setForceSize(forced, size);
    setCounterRotate(p.PreviewCounterRotate);
}

void TNavigatorPane::SaveSettings(CAppProfile& p) const
{
    p.NavigatorContains = StoredNavigatorSize(forced(), forceSize());
    p.PreviewCounterRotate = counterRotate();
}

// Ends whatever the user was dragging on the old window, then takes the new one. The ending must
// come before FWindow is replaced, since afterwards the old window can no longer be reached from
// here and its zoom or rotation would stay begun.
void TNavigatorPane::SetWindow(IPaneWindow* w)
{
    if (FLabelDrag != labelNone && FLabelWindow == FWindow && FWindow != w) {
        if (FLabelDrag == labelZoom) FWindow->paneEndZoom();
        if (FLabelDrag == labelRotate) FWindow->paneEndRotate();
        FLabelDrag = labelNone, FLabelWindow = nullptr;
    }
    // A turn dragged over the picture ends with the window it turned.
    if (FDrag == dragRotate && FDraged && FDragWindow == FWindow && FWindow != nullptr && FWindow != w)
        FWindow->paneEndRotate();
    // Setting the same window again keeps a drag that is under way.
    if (FWindow != w) FDrag = dragNone, FDraged = false;
    FWindow = w;
    // With no document, RefreshPreview skips the layout, so the rectangle of the former picture
    // must be emptied here.
    FGeom.previewRect = {0, 0, 0, 0};
    UpdateNavigatorView();
    FollowView();
    RefreshPreview();
}

void TNavigatorPane::setForceSize(bool use, sSize size)
{
    FGeom.useForce = use;
    FGeom.forceSize = size;
    FGeom.previewRect = {0, 0, 0, 0};
    RefreshPreview();
}

// The reduced picture itself does not depend on this choice, so the border path is enough; it
// turns to a full refresh by itself if the layout changed.
void TNavigatorPane::setCounterRotate(bool v)
{
    FGeom.counterRotate = v;
    RefreshBorder();
}

// Gathers what the geometry needs from the pane and the window. The pane's size is stored before
// the window test, so it is kept up to date without a document too; the other inputs then stay as
// they were.
void TNavigatorPane::readInputs()
{
    FGeom.control = {width(), previewHeight()};
    if (FWindow == nullptr || FWindow->paneDocument() == nullptr) return;
    const TPaper* p = FWindow->paneDocument();
    FGeom.displaySize = p->PaperSize();
    FGeom.clientSize = FWindow->paneViewportSize();
    FGeom.displayCenter = FWindow->paneViewCenter();
    // The lower limit keeps a zoom of zero out of the geometry.
    FGeom.displayScale = std::max(FWindow->paneZoomLevel(), 1e-4f);
    FGeom.displayRotation = FWindow->paneViewRad();
}

// Rebuilds both the reduced document and the outline. The order matters: inputs, then layout, then
// outline, and the preview bitmap is sized from the finished geometry before any pixels are copied
// into it.
void TNavigatorPane::RefreshPreview()
{
    UpdateNavigatorView();
    FPicture.resize(width(), previewHeight());
    const bool has = FWindow && FWindow->paneDocument();
    if (has) {
        readInputs();
        FGeom.layout();
        FGeom.outline();
        FPicture.resizePreview(FGeom);
        TMTC& mine = FPicture.preview();
        // The document is touched only inside this callback, and its pixels are copied into the
        // pane's bitmap so that painting needs no access to it. The lambda captures mine by
        // reference, so it has to run before paneReadDocument returns.
        FWindow->paneReadDocument([&](TPaper& p) {
            TMTC& pv = p.Preview();
            // The paper keeps its own preview bitmap, which is resized only when it is missing or
            // differs from the pane's size. The row copy below relies on both being equal.
            if (!pv.isEnable() || pv.Width() != mine.Width() || pv.Height() != mine.Height())
                pv.Resize(mine.Width(), mine.Height());
            p.makePreviewImage({0, 0, mine.Width(), mine.Height()}, true);
            for (int32_t y = 0; y < mine.Height(); ++y)
                std::copy_n(pv.pixelAt(0, y), mine.Width(), mine.pixelAt(0, y));
        });
    }
    FPicture.rebuild(FGeom, has, TPreviewImage::psModifyImage | TPreviewImage::psModifyBorder);
    update();
}

// The cheaper refresh for scrolls, turns and zooms. It redraws the outline over the reduced
// document already held, and repaints only the part that changed.
void TNavigatorPane::RefreshBorder()
{
    if (FWindow == nullptr || FWindow->paneDocument() == nullptr) return;
    readInputs();
    // When layout() reports a change, the reduced document no longer fits its place and has to be
    // made again.
    if (FGeom.layout()) {
        RefreshPreview();
        return;
    }
    FGeom.outline();
    // The reduced document stays: a scroll or a turn moves only the outline.
    FPicture.rebuild(FGeom, true, TPreviewImage::psModifyBorder);
    const TRect r = FPicture.changedRect();
    // The changed rectangle counts from the picture's top, so kPreviewTop is added to get widget
    // coordinates. An empty rectangle asks for no repaint.
    if (r.Right > r.Left && r.Bottom > r.Top) update(QRect(r.Left, r.Top + kPreviewTop, r.Right - r.Left, r.Bottom - r.Top));
}

void TNavigatorPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawGraphic(p, FPicture.image(), 0, kPreviewTop);
}

void TNavigatorPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    // A resize can arrive before BuildFields has made the fields, when there is nothing to place
    // yet.
    if (FEdtDispScale) PlaceFields();
    RefreshPreview();
}

// Centres the view on the document point under pos, given in preview coordinates. FWindow is used
// without a test, so callers must have checked it.
void TNavigatorPane::moveTo(QPoint pos)
{
    const sPos at = FGeom.documentPoint(pos.x(), pos.y());
    FWindow->paneSetViewCenter(at.x, at.y);
    RefreshBorder();
}

void TNavigatorPane::mousePressEvent(QMouseEvent* e)
{
    // One drag at a time: a second button pressed during a drag is ignored, and a window that may
    // not change its view starts none.
    if (FDrag != dragNone || FWindow == nullptr || !FWindow->paneCanChangeView()) return;
    if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
    const QPoint pos = previewPoint(e->position());
    FLastPosition = pos;
    if (!FGeom.inInner(pos.x(), pos.y())) return;
    FDraged = false;
    // Later moves and the release compare this with FWindow, so that a drag never carries over to
    // another window.
    FDragWindow = FWindow;
    if (e->button() == Qt::RightButton || (e->modifiers() & Qt::AltModifier)) {
        FDrag = dragRotate;
        // Only the starting angle is noted. The window's rotation is begun in mouseMoveEvent once
        // the pointer has gone far enough, so a plain click can mean something else.
        FLastRotation = FGeom.pointerAngle(pos.x(), pos.y());
        return;
    }
    FDrag = dragMove;
    // A plain left press moves the view at once, without waiting for the pointer to move.
    moveTo(pos);
}

// Continues a drag on the window it began on. A move drag follows the pointer directly, while a
// turn must first pass the start distance and then sends the angle swept since the press.
void TNavigatorPane::mouseMoveEvent(QMouseEvent* e)
{
    if (FDrag == dragNone || FWindow == nullptr || FWindow != FDragWindow) return;
    const QPoint pos = previewPoint(e->position());
    if (FDrag == dragMove) {
        moveTo(pos);
        return;
    }
    // A turn begins only past the drag distance, with Alt or the right button still held.
    const bool held = (e->modifiers() & Qt::AltModifier) || (e->buttons() & Qt::RightButton);
    const int d = QApplication::startDragDistance();
    // Either axis alone is enough. Alt or the right button matters only for starting: once FDraged
    // is set, letting go of Alt does not stop the turn.
    if (!FDraged && held &&
        (std::abs(pos.x() - FLastPosition.x()) > d || std::abs(pos.y() - FLastPosition.y()) > d)) {
        FDraged = true;
        FWindow->paneBeginRotate();
    }
    if (!FDraged) return;
    // The turn starts from 0 in the press's direction, whatever the view's angle was.
    const float a = FGeom.pointerAngle(pos.x(), pos.y());
    // Brought into the range from 0 up to 360: a sweep of -0.5 rad is about -28.6 degrees and
    // becomes about 331.4.
    float deg = float(double(a - FLastRotation) * 180.0 / kPi);
    deg = std::fmod(deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    FWindow->paneRotate(!FWindow->paneRotating(), deg);
    // The fields are read back from the window, so they show the angle it took and not the one
    // that was asked for.
    FollowView();
    RefreshBorder();
}

// Ends the drag on the release of either button, whichever began it.
void TNavigatorPane::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
    const bool rotate = FDrag == dragRotate;
    // Cleared before the window tests, so the pane is ready for the next press even when the
    // drag's window is gone.
    FDrag = dragNone;
    // A move drag has begun nothing on the window and so needs no end call.
    if (!rotate || FWindow == nullptr || FWindow != FDragWindow) return;
    if (FDraged) {
        FWindow->paneEndRotate();
    } else {
        // A click with Alt or the right button puts the view upright again.
        FWindow->paneRotate(true, 0.0f);
    }
    FDraged = false;
    FollowView();
    RefreshBorder();
}

// A right press inside the picture belongs to turning, so the menu request that comes with it is
// swallowed there. Elsewhere, from the keyboard or without a window, the base class handles the
// request.
void TNavigatorPane::contextMenuEvent(QContextMenuEvent* e)
{
    const QPoint pos = previewPoint(QPointF(e->pos()));
    if (e->reason() == QContextMenuEvent::Mouse && FWindow != nullptr && FGeom.inInner(pos.x(), pos.y())) {
        e->accept();
        return;
    }
    TCustomDockView::contextMenuEvent(e);
}

// ================================================================ loupe

TLoupePane::TLoupePane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("ルーペ");
    setMinimumSize(210, 96);
    setMaximumHeight(kMaxSide);
    // The magnification is the inverse of the zoom shown in the menu: 0.25 stands for 400 %.
    FLoupe.setMagnification(0.25f);
    BuildMenu();
}

void TLoupePane::BuildMenu()
{
    auto* menu = new QMenu(this);
    std::vector<std::pair<QAction*, float>> zooms;
    for (const auto& zoom : {std::pair{"&100%", 1.0f}, {"&200%", 0.5f}, {"&400%", 0.25f}, {"&800%", 0.125f}}) {
        const float m = zoom.second;
        QAction* a = menu->addAction(QString::fromUtf8(zoom.first));
        a->setCheckable(true);
        QObject::connect(a, &QAction::triggered, this, [this, m] { setMagnification(m); });
        zooms.emplace_back(a, m);
    }
    menu->addSeparator();
    QAction* grid = menu->addAction(QString::fromUtf8("中心線を表示(&C)"));
    grid->setCheckable(true);
    QObject::connect(grid, &QAction::triggered, this, [this] { setGrid(!FLoupe.Grid()); });
    QAction* fixed = menu->addAction(QString::fromUtf8("描画中は位置を固定(&F)"));
    fixed->setCheckable(true);
    // Kept in the profile and not in the pane; ShowAt reads it at each call, so no repaint is
    // needed here.
    QObject::connect(fixed, &QAction::triggered, this, [] { AppProfile().LoupeStroking = AppProfile().LoupeStroking ? 0 : 1; });
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, zooms, grid, fixed] {
        // Compared in eighths as whole numbers, which avoids testing floats for equality: 1.0,
        // 0.5, 0.25 and 0.125 become 8, 4, 2 and 1.
        for (const auto& [a, m] : zooms) a->setChecked(std::lround(FLoupe.Magnification() * 8) == std::lround(m * 8));
        grid->setChecked(FLoupe.Grid());
        fixed->setChecked(AppProfile().LoupeStroking != 0);
    });
    SetPopupMenu(menu);
}

void TLoupePane::setMagnification(float m)
{
    FLoupe.setMagnification(m);
    update();
}

void TLoupePane::setGrid(bool on)
{
    FLoupe.setGrid(on);
    update();
}

void TLoupePane::LoadSettings(const CAppProfile& p)
{
    setMagnification(ReadLoupeMagnification(p.LoupeMagnification));
    setGrid(p.LoupeCenter);
}

void TLoupePane::SaveSettings(CAppProfile& p) const
{
    p.LoupeMagnification = StoredLoupeMagnification(FLoupe.Magnification());
    p.LoupeCenter = FLoupe.Grid();
}

void TLoupePane::SetWindow(IPaneWindow* w)
{
    FWindow = w;
    // Blanks the loupe, so that nothing of the former window stays on show until the next ShowAt.
    Idle();
}

void TLoupePane::Idle()
{
    // Without this, resizeEvent would draw the old centre again in a pane that is meant to be
    // blank.
    FCentered = false;
    FLoupe.ClearImage();
    update();
}

// Draws the document around a point given in document coordinates, turned as the window's view is.
// The point is remembered as FCentered and FCenter so that a resize can repeat the drawing.
void TLoupePane::ShowAt(sFPos at)
{
    if (FWindow == nullptr || FWindow->paneDocument() == nullptr) return Idle();
    // While a stroke runs with the position locked, the last centre is used in place of the
    // pointer's. The picture is still drawn again, so the stroke shows as it passes through.
    if (AppProfile().LoupeStroking && FWindow->paneStroking())
        at = FCenter;
    else
        FCenter = at;
    FCentered = true;
    // Rounded down and not toward zero: -0.5 becomes -1 and stays outside the paper, where a plain
    // cast would give pixel 0.
    const int32_t x = int32_t(std::floor(at.x)), y = int32_t(std::floor(at.y));
    const float rot = FWindow->paneViewRad();
    FWindow->paneReadDocument([&](TPaper& p) {
        // Behind the transparent pixels what the document shows there.
        FLoupe.SetBGStatus(p.isVisCanvasColor(), p.isVisBGPattern());
        const sSize size = p.PaperSize();
        sBox box = FLoupe.sourceBox(x, y);
        // The box may reach past the paper, so it is cut to it: from x -10 with width 80 on a wide
        // paper, x0 is 0 and x1 is 70.
        const int32_t x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
        const int32_t x1 = std::min(box.x + box.w, size.x), y1 = std::min(box.y + box.h, size.y);
        // The box misses the paper altogether, so there is nothing to read and the loupe is
        // cleared.
        if (x1 <= x0 || y1 <= y0) {
            FLoupe.ClearImage();
            return;
        }
        // Only the cut-out of the merged picture is brought up to date.
        const TTC* m = p.getMergedImage(0, {x0, y0, x1 - x0, y1 - y0});
        // Without a usable merged picture the loupe is blanked, so the previous spot does not stay
        // on show.
        if (m == nullptr || !m->isEnable())
            FLoupe.ClearImage();
        else
            FLoupe.DrawImages(*m, x, y, rot);
    });
    update();
}

void TLoupePane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TMTC& img = FLoupe.image();
    if (!img.isEnable()) return;
    // A pane wider than the loupe leaves equal margins: 400 pixels around an image of 320 give 40
    // on each side.
    p.drawImage(QPoint((width() - img.Width()) / 2, (height() - img.Height()) / 2), ToQImage(img));
}

void TLoupePane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    const TMTC& img = FLoupe.image();
    // The loupe is at most 320 pixels each way, centred in the pane.
    const int32_t w = std::min(width(), kMaxSide), h = std::min(height(), kMaxSide);
    // Worked out before setSize, because img refers to the loupe's own image and would no longer
    // tell the old size afterwards.
    const bool resized = !img.isEnable() || img.Width() != w || img.Height() != h;
    FLoupe.setSize(w, h);
    // A new size starts blank: what was shown is drawn again at once, not at the pointer's next move
    // (a pane brought to the front by its tab is laid out after it shows).
    if (resized && FCentered && isVisible())
        ShowAt(FCenter);
    else
        update();
}

// ================================================================ information

namespace {

// The swatch: framed in the window frame's colour around the colour read, or in the grey text's
// around the button face while no colour is held.
class TInfoColorBox : public QWidget {
public:
    // The view is held by reference, so the box sees new colours without being handed them and
    // needs only update().
    explicit TInfoColorBox(const SInformationView& view, QWidget* parent) : QWidget(parent), FView(view) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool valid = FView.colValid;
        p.fillRect(rect(), ToQColor(valid ? SysColor32WindowFrame : SysColor32GrayText));
        const QColor fill = valid ? QColor::fromRgb(QRgb(0xFF000000u | FView.col32)) : ToQColor(SysColor32BtnFace);
        // One pixel in from each side: the first fill remains visible as the frame, and a box of
        // 14 x 14 has 12 x 12 of colour.
        p.fillRect(rect().adjusted(1, 1, -1, -1), fill);
    }

private:
    const SInformationView& FView;
};

}  // namespace

TInformationPane::TInformationPane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("情報");
    setFont(DefaultUIQFont());
    // Its height is fixed, its width at most the pane's.
    setMinimumSize(kWidth, kHeight);
    setMaximumSize(kWidth, kHeight);
    setViewHeight(kHeight);
    FColorBox = new TInfoColorBox(FView, this);
    FColorBox->setGeometry(5, 21, 14, 14);
    FColorBox->setObjectName(QStringLiteral("PBoxInfCol"));
    auto label = [this](int x, int y, int w, const char* caption, const char* name) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setGeometry(x, y, w, 13);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    static constexpr int kColTop[3] = {5, 21, 37};
    static constexpr const char* kColCaption[3] = {"R", "G", "B"};
    static constexpr const char* kColNames[3][2] = {
        {"StaticInfCol1", "LblInfCol1"}, {"StaticInfCol2", "LblInfCol2"}, {"StaticInfCol3", "LblInfCol3"}};
    for (int i = 0; i < 3; ++i) {
        label(25, kColTop[i], 13, kColCaption[i], kColNames[i][0]);
        // Counting on from lblCol1 needs the three colour labels to be consecutive in the enum;
        // the four from lblSelX below need the same.
        FLabels[size_t(lblCol1 + i)] = label(50, kColTop[i], 25, "", kColNames[i][1]);
    }
    label(25, 61, 13, "X", "StaticInfX");
    label(25, 77, 13, "Y", "StaticInfY");
    FLabels[lblInfX] = label(38, 61, 40, "", "LblInfX");
    FLabels[lblInfY] = label(38, 77, 40, "", "LblInfY");
    static constexpr int kSelTop[4] = {5, 19, 34, 48};
    static constexpr const char* kSelCaption[4] = {"X", "Y", "W", "H"};
    static constexpr const char* kSelNames[4][2] = {
        {"StaticSelX", "LblSelX"}, {"StaticSelY", "LblSelY"}, {"StaticSelW", "LblSelW"}, {"StaticSelH", "LblSelH"}};
    for (int i = 0; i < 4; ++i) {
        label(130, kSelTop[i], 13, kSelCaption[i], kSelNames[i][0]);
        FLabels[size_t(lblSelX + i)] = label(143, kSelTop[i], 40, "", kSelNames[i][1]);
    }
    // These two captions are kept in members because showReadouts changes their text; the other
    // captions stay fixed.
    FStaticOpt1 = label(130, 63, 13, "", "StaticOpt1");
    FStaticOpt2 = label(130, 77, 13, "", "StaticOpt2");
    FLabels[lblOpt1] = label(143, 63, 40, "", "LblOpt1");
    FLabels[lblOpt2] = label(143, 77, 40, "", "LblOpt2");
    showReadouts();
}

void TInformationPane::SetWindow(IPaneWindow* w)
{
    // Must be set first, because UpdateInfomationView ignores reports from any window other than
    // FWindow.
    FWindow = w;
    UpdateInfomationView(w, iuoNone, 0.0f, 0.0f);
}

// Takes a window's report into FView and then shows it. The position is updated for every option
// but iuoNone, the colour only for iuoStandard; iuoNone or a missing document clears both.
void TInformationPane::UpdateInfomationView(IPaneWindow* w, TInfomationUpdateOption o, float x, float y)
{
    if (w != FWindow) return;
    bool repaint = false;
    if (o == iuoNone || w == nullptr || w->paneDocument() == nullptr) {
        repaint = ClearInformationColor(FView);
        ClearInformation(FView);
        FStale = false;
    } else {
        ShowInformationPosition(FView, o, x, y, w->panePaperCursorPos());
        if (o == iuoStandard) {
            // Reading the merged picture for a pane nobody sees is left until it shows.
            FStale = !isVisible();
            if (!FStale) {
                uint32_t rgb = 0;
                // A failed pick clears the colour and does not keep the last one. Either call's
                // result decides whether the swatch is repainted at the end.
                repaint = w->panePickUpColor(InformationPickPoint(x, y), rgb) ? ShowInformationColor(FView, rgb)
                                                                             : ClearInformationColor(FView);
            }
        }
    }
    showReadouts();
    if (repaint) FColorBox->update();
}

// Asks the window for the pointer's present place and sends it through the standard update, which
// reads the colour too if the pane is visible. When the window gives no place, the readouts are
// cleared.
void TInformationPane::CatchUp()
{
    if (FWindow == nullptr) return;
    sPos view{0, 0};
    if (FWindow->paneFollowPointer(view))
        UpdateInfomationView(FWindow, iuoStandard, float(view.x), float(view.y));
    else
        UpdateInfomationView(FWindow, iuoNone, 0.0f, 0.0f);
}

void TInformationPane::showReadouts()
{
    // The order must match the label enum, since one index serves both arrays. A label added to
    // the enum needs its text here, or its entry is null and is dereferenced below.
    const std::string* texts[lblCount] = {&FView.col[0], &FView.col[1], &FView.col[2], &FView.infX, &FView.infY,
                                          &FView.selX,   &FView.selY,   &FView.selW,   &FView.selH, &FView.opt1,
                                          &FView.opt2};
    for (size_t i = 0; i < lblCount; ++i) {
        const QString t = QString::fromStdString(*texts[i]);
        // Labels whose text has not changed are left alone, as this runs for each report and
        // usually only a few differ.
        if (FLabels[i]->text() != t) FLabels[i]->setText(t);
    }
    FStaticOpt1->setText(QString::fromStdString(FView.opt1Caption));
    FStaticOpt2->setText(QString::fromStdString(FView.opt2Caption));
}

void TInformationPane::paintEvent(QPaintEvent* e)
{
    // The base class paints first, so that the lines drawn below lie on top of it.
    TCustomDockView::paintEvent(e);
    QPainter p(this);
    // Two etched lines: the colour and the place on the left, the drag on the right; the colour
    // above the place. Each a shadow line with a highlight line beside it.
    const QColor shadow = ToQColor(SysColor32BtnShadow), light = ToQColor(SysColor32BtnHighlight);
    p.fillRect(QRect(104, 4, 1, 88), shadow);
    p.fillRect(QRect(105, 4, 1, 88), light);
    p.fillRect(QRect(4, 55, 96, 1), shadow);
    p.fillRect(QRect(4, 56, 96, 1), light);
}
