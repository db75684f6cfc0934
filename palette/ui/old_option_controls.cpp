/*
 * Shows a brush on a small block of controls and tells the owner which one was moved. Inwards,
 * loadParam copies the brush's values and layoutFor decides what shows; outwards, numbers, buttons
 * and drop-downs call raise(), which passes an eOldSender to OnChange unless FLoading is up. An
 * edited brush is never written here: FParam just points to the brush loaded last and feeds the
 * nib preview. Playing a recording runs the same two steps on a private copy, FPlayParam, and then
 * setPlayMode, which must follow layoutFor because layoutFor shows controls that playing hides.
 */
#include "palette/ui/old_option_controls.h"

#include <QLabel>

#include <algorithm>

#include "base/profile.h"
#include "brush/paint_param.h"
#include "brush/shape_image_param.h"
#include "brush/tool_model.h"
#include "controls/glyph_manager.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/color_model.h"
#include "controls/ui/color_cells.h"
#include "controls/picture_draw.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/graphic_label.h"
#include "controls/ui/graphic_progress_bar.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/pressure_gamma.h"
#include "controls/ui/qt_graphic.h"
#include "palette/brush_options.h"
#include "palette/ui/brush_image_frame.h"
#include "palette/ui/preset_list_views.h"

namespace {

// The limits go in before the value. The same value becomes the default, which is what a double
// click on the number's label brings back.
void SetRange(TNumMngr& m, float min, float max, float value)
{
    m.setValueMin(min);
    m.setValueMax(max);
    m.setValueDefault(value);
    m.setValue(value);
}

// The column of glyph labels and number fields: one row every 18 pixels.
constexpr int kRowTops[8] = {1, 19, 37, 55, 73, 91, 109, 127};

// A field's unit stands a pixel right of it.
int UnitLeft(const QWidget* field) { return field->x() + field->width() + 1; }

}  // namespace

TOldOptionControls::TOldOptionControls(QWidget* parent) : QWidget(parent)
{
    setFont(DefaultUIQFont());
    setMinimumSize(kWidth, kHeight);
    SetRange(NumToolDens, 1, 100, 100);
    SetRange(NumNibRadius, 0.1f, 500, 1);
    NumNibRadius.setAmountLow(0.1f);
    SetRange(NumNibShpScl, 1, 500, 100);
    SetRange(NumNibMinRad, 0, 100, 0);
    SetRange(NumBrushSpace, 1, 200, 10);
    SetRange(NumSmoothLevel, 0, 24, 2);
    for (TNumMngr& m : NumBrushEfct) SetRange(m, 0, 100, 0);

    FDrpPenMtd = new TPenMethodListView(this);
    FDrpPenMtd->setSupportCommand(lvcSelect | lvcEditDialog);
    FDrpPenMtd->setListType(lvDrop);
    FDrpPenMtd->setGeometry(0, 2, 120, 32);

    FAspRot = new TAspectRotation(this);
    FAspRot->setGeometry(0, 36, 86, 106);
    FAspRot->OnDrawPreview = [this](QImage& img) {
        if (FParam != nullptr) PaintNibPreview(*FParam, img, FAspRot->DisplayScale(), FAspRot->Gradient());
    };
    FAspRot->OnChange = [this] { raise(eOldSender::aspRot); };
    // The arrow opens the nib set under the control.
    FAspRot->setSupportDrop(true);
    FDrpSubMode = new TSubPaintDropDown(this);
    FDrpSubMode->setGeometry(88, 36, 32, 26);
    FDrpSubMode->setToolTip(HintToolTip("描画方法|クリック: 描画方法の設定メニューを開く"));
    FDrpSubMode->OnChange = [this] { raise(eOldSender::subMode); };
    FDrpAirMap = new TAirMapDropDown(this);
    FDrpAirMap->setGeometry(88, 64, 32, 26);
    FDrpAirMap->setToolTip(HintToolTip("濃度分布範囲|クリック: 濃度分布範囲の設定ウィンドウを開く"));
    FDrpAirMap->OnChange = [this] { raise(eOldSender::airMap); };
    FPrsGam = new TPressureGamma(this);
    FPrsGam->setGeometry(88, 92, 32, 32);
    // The curve is dragged: the hand says so.
    FPrsGam->setCursor(Qt::PointingHandCursor);
    FPrsGam->OnChange = [this] { raise(eOldSender::prsGam); };

    FLblOptDens = makeLabel(kgDensity, kRowTops[0], NumToolDens, false);
    EdtOptDens = makeEdit(NumToolDens, kRowTops[0], 37, "%1.0f", eOldSender::toolDens);
    StaticOptDens = new QLabel(QStringLiteral("%"), this);
    StaticOptDens->setGeometry(UnitLeft(EdtOptDens), 2, 12, 16);
    FLblNibRadius = makeLabel(kgNibRadius, kRowTops[1], NumNibRadius, true);
    EdtNibRadius = makeEdit(NumNibRadius, kRowTops[1], 47, "%1.1f", eOldSender::nibRadius);
    EdtNibShpScl = makeEdit(NumNibShpScl, kRowTops[1], 47, "%1.1f", eOldSender::nibShpScl);
    // The label's callbacks read this hidden flag to tell a scale from a radius. isHidden() keeps
    // its answer while the whole panel is out of sight, which isVisible() would not.
    EdtNibShpScl->hide();
    // The size sliders bend so that a useful size sits in their middle: 20 px of a radius up to
    // 200 px, 100 % of a picture nib's scale.
    EdtNibRadius->OnInFilter = [](float& p) { p = NibRadiusInFilter(p); };
    EdtNibRadius->OnOutFilter = [](float& p) { p = NibRadiusOutFilter(p); };
    // The model counts percent and the filter takes fractions, so 1 to 500 goes in as 0.01 to 5.
    // The limits are read on each call because loadParam changes them with the nib image.
    EdtNibShpScl->OnInFilter = [this](float& p) {
        p = ShapeScaleInFilter(p, NumNibShpScl.ValueMin() / 100.0f, NumNibShpScl.ValueMax() / 100.0f);
    };
    EdtNibShpScl->OnOutFilter = [this](float& p) {
        p = ShapeScaleOutFilter(p, NumNibShpScl.ValueMin() / 100.0f, NumNibShpScl.ValueMax() / 100.0f);
    };
    LblNibRadius = new QLabel(QStringLiteral("px"), this);
    LblNibRadius->setGeometry(UnitLeft(EdtNibRadius), 20, 20, 16);
    FLblNibMinRad = makeLabel(kgNibMinRadius, kRowTops[2], NumNibMinRad, false);
    EdtNibMinRad = makeEdit(NumNibMinRad, kRowTops[2], 37, "%1.0f", eOldSender::nibMinRad);
    StaticNibMinRad = new QLabel(QStringLiteral("%"), this);
    StaticNibMinRad->setGeometry(UnitLeft(EdtNibMinRad), 38, 12, 16);
    FLblBrushSpace = makeLabel(kgBrushSpace, kRowTops[3], NumBrushSpace, false);
    EdtBrushSpace = makeEdit(NumBrushSpace, kRowTops[3], 37, "%1.0f", eOldSender::space);
    StaticBrushSpace = new QLabel(QStringLiteral("%"), this);
    StaticBrushSpace->setGeometry(UnitLeft(EdtBrushSpace), 56, 12, 16);
    const eOldSender effects[3] = {eOldSender::efct1, eOldSender::efct2, eOldSender::efct3};
    for (size_t i = 0; i < 3; ++i) {
        // The effects take rows 4 to 6, with tops 73, 91 and 109. The glyph given here only fills
        // the place until layoutFor sets the tool's own.
        FLblBrushEfct[i] = makeLabel(kgPencil4, kRowTops[4 + i], NumBrushEfct[i], false);
        EdtBrushEfct[i] = makeEdit(NumBrushEfct[i], kRowTops[4 + i], 37, "%1.0f", effects[i]);
    }
    // The smoothing's label is a picture of its own, not a tool glyph.
    FLblSmoothLevel = new TGraphicLabel(this);
    FLblSmoothLevel->SetImage(LoadPictureResource("SmoothLevel.png"));
    bindLabel(FLblSmoothLevel, kRowTops[7], NumSmoothLevel, false);
    FLblSmoothLevel->setToolTip(HintToolTip("手ぶれ補正強度"));
    EdtSmoothLevel = makeEdit(NumSmoothLevel, kRowTops[7], 37, "%1.0f", eOldSender::smoothLevel);
    EdtSmoothLevel->setToolTip(HintToolTip("手ぶれ補正強度"));

    FBtnPresDens = makeToggle(kgPrsDensity, 192, 0, "筆圧でブラシ濃度をコントロールする", eOldSender::presDens);
    FBtnPresSize = makeToggle(kgPrsRadius, 192, 36, "筆圧でブラシサイズをコントロールする", eOldSender::presSize);
    FBtnToolAA = makeToggle(kgAntiAlias, 192, 54, "アンチエイリアスを有効にする", eOldSender::toolAA);
    // Each glyph label takes the hint of its field.
    FLblOptDens->setToolTip(HintToolTip("不透明度"));
    EdtOptDens->setToolTip(HintToolTip("不透明度"));
    FLblNibRadius->setToolTip(QString::fromUtf8("ブラシ半径"));
    EdtNibRadius->setToolTip(QString::fromUtf8("ブラシ半径"));
    EdtNibShpScl->setToolTip(QString::fromUtf8("ブラシサイズ"));
    FLblNibMinRad->setToolTip(QString::fromUtf8("最小半径"));
    EdtNibMinRad->setToolTip(QString::fromUtf8("最小半径"));
    FLblBrushSpace->setToolTip(HintToolTip("ブラシ間隔"));
    EdtBrushSpace->setToolTip(HintToolTip("ブラシ間隔"));

    auto button = [this](TkVGlyphType glyph, int x, const char* hint, std::function<void()>& hook) {
        auto* b = new TkVGlyphButton(this);
        b->setGeometry(x, 146, 18, 16);
        b->setGlyphType(glyph);
        b->setToolTip(HintToolTip(hint));
        // hook refers to one of the members OnToolSave, OnToolNew or OnToolDel, and capturing it
        // by reference binds to that member, not to the parameter. The owner can therefore set or
        // replace the hook after the button is made, and an empty hook is skipped.
        b->OnClick = [&hook] {
            if (hook) hook();
        };
        return b;
    };
    FBtnToolSave = button(kgSave, 0, "設定を保存", OnToolSave);
    FBtnToolNew = button(kgCreate, 172, "新規ツール|クリック: 新しいツールアイテムを作成", OnToolNew);
    FBtnToolDel = button(kgDelete, 192, "ツール削除|クリック: 現在のツールアイテムを削除", OnToolDel);
    EdtToolName = new TLabelEdit(this);
    EdtToolName->setGeometry(20, 145, 150, 17);
    EdtToolName->setToolTip(QString::fromUtf8("ブラシ名"));
    EdtToolName->OnChange = [this] { raise(eOldSender::toolName); };

    // The play controls, shown only while a window plays a recording.
    FPlayParam = std::make_unique<TPaintParam>(pmPencil5);
    FPlayCell = new TTwinColorCell(this);
    FPlayCell->setGeometry(2, 2, 32, 32);
    FPlayCell->setEnabled(false);
    auto glyph = [this](TkVGlyphType g, int x, int y, int w, int h, const char* hint) {
        auto* b = new TkVGlyphButton(this);
        b->setGeometry(x, y, w, h);
        b->setGlyphType(g);
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    FBtnPlayBrush = glyph(kgPencil5, 88, 36, 32, 26, "再生中のブラシ");
    FBtnPlayBrush->setReadOnly(true);
    FLblLock = glyph(kgProtectAlpha, 0, 146, 18, 16, "保護されたイベント");
    FLblLock->setReadOnly(true);
    FBtnPlay = glyph(kgPause, 152, 146, 18, 16, "一時停止");
    FBtnStep = glyph(kgStep, 172, 146, 18, 16, "ステップ実行");
    FBtnStop = glyph(kgStop, 192, 146, 18, 16, "再生中止");
    FBtnPlay->OnClick = [this] {
        if (OnPlayClick) OnPlayClick();
    };
    FBtnStep->OnClick = [this] {
        if (OnStepClick) OnStepClick();
    };
    FBtnStop->OnClick = [this] {
        if (OnStopClick) OnStopClick();
    };
    FBtnUseGrad = glyph(kgGradUnUse, 184, 91, 26, 16, "グラデーション");
    FBtnUseGrad->setReadOnly(true);
    FBtnUseTone = glyph(kgToneUnUse, 184, 109, 26, 16, "スクリーントーン");
    FBtnUseTone->setReadOnly(true);
    FPlayProgress = new TGraphicProgressBar(this);
    FPlayProgress->setGeometry(20, 145, 130, 17);
    // Each press shows the next text: the percentage, the position, the time played.
    FPlayProgress->OnMouseDown = [this] {
        switch (FPlayProgress->TextType()) {
            case gpbPercent: FPlayProgress->setTextType(gpbPosition); break;
            case gpbPosition: FPlayProgress->setTextType(gpbPastTime); break;
            default: FPlayProgress->setTextType(gpbPercent); break;
        }
    };
    // A child made before its parent is shown would appear with it, so the play controls are
    // hidden explicitly until setPlayMode turns them on.
    for (QWidget* w : playControls()) w->hide();
}

// Keeps the density row and the anti-alias switch at the right edge. At a width of 210 this gives
// the constructor's places: switch at 192, field at 141, label at 123. The unit and the label are
// placed from the field, so the field moves first.
void TOldOptionControls::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int w = width();
    FBtnToolAA->move(w - 18, FBtnToolAA->y());
    EdtOptDens->move(w - 69, EdtOptDens->y());
    StaticOptDens->move(UnitLeft(EdtOptDens), EdtOptDens->y() + 1);
    FLblOptDens->move(EdtOptDens->x() - 18, FLblOptDens->y());
}

// One list for both the constructor and setPlayMode; a play control left out of it would stay on
// screen outside playing.
std::vector<QWidget*> TOldOptionControls::playControls() const
{
    return {FPlayCell, FBtnPlayBrush, FLblLock, FBtnPlay, FBtnStep, FBtnStop, FBtnUseGrad, FBtnUseTone, FPlayProgress};
}

// Switches between editing and playing. Turning playing off hides the play controls and gives the
// mouse back, but does not show the editing controls again: that takes a layoutFor call, which
// knows what the brush supports. The brush controls are made transparent to the mouse instead of
// being disabled, so they keep their normal look.
void TOldOptionControls::setPlayMode(bool on, bool canPause, bool locked)
{
    FPlayMode = on;
    for (QWidget* w : playControls()) w->setVisible(on);
    FBtnPlay->setEnabled(canPause);
    FBtnStep->setEnabled(canPause);
    FLblLock->setEnabled(locked);
    // Playing begins unpaused. showPlayParam also comes through here, so the button goes back to
    // the pause glyph with each brush it shows.
    if (on) setPlayPaused(false);
    // What belongs to the brush being edited gives way to the play controls.
    for (QWidget* w : {static_cast<QWidget*>(FDrpPenMtd), static_cast<QWidget*>(FDrpSubMode),
                       static_cast<QWidget*>(FBtnToolSave), static_cast<QWidget*>(FBtnToolNew),
                       static_cast<QWidget*>(FBtnToolDel), static_cast<QWidget*>(EdtToolName),
                       static_cast<QWidget*>(FLblSmoothLevel), static_cast<QWidget*>(EdtSmoothLevel)})
        if (on) w->hide();
    // The brush controls only show the played brush.
    for (QWidget* w : {static_cast<QWidget*>(FAspRot), static_cast<QWidget*>(FDrpAirMap), static_cast<QWidget*>(FPrsGam),
                       static_cast<QWidget*>(EdtOptDens), static_cast<QWidget*>(EdtNibRadius),
                       static_cast<QWidget*>(EdtNibShpScl), static_cast<QWidget*>(EdtNibMinRad),
                       static_cast<QWidget*>(EdtBrushSpace), static_cast<QWidget*>(EdtBrushEfct[0]),
                       static_cast<QWidget*>(EdtBrushEfct[1]), static_cast<QWidget*>(EdtBrushEfct[2]),
                       static_cast<QWidget*>(FLblOptDens), static_cast<QWidget*>(FLblNibRadius),
                       static_cast<QWidget*>(FLblNibMinRad), static_cast<QWidget*>(FLblBrushSpace),
                       static_cast<QWidget*>(FLblBrushEfct[0]), static_cast<QWidget*>(FLblBrushEfct[1]),
                       static_cast<QWidget*>(FLblBrushEfct[2]), static_cast<QWidget*>(FBtnPresDens),
                       static_cast<QWidget*>(FBtnPresSize), static_cast<QWidget*>(FBtnToolAA)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    FAspRot->setSupportDrop(!on);
}

void TOldOptionControls::setPlayPaused(bool paused)
{
    FBtnPlay->setGlyphType(paused ? kgPlay : kgPause);
    FBtnPlay->setToolTip(QString::fromUtf8(paused ? "再生" : "一時停止"));
}

void TOldOptionControls::setPlayColor(uint32_t foreground, uint32_t background)
{
    // The lowest byte of the number goes in first: 0x336699 is passed as 0x99, 0x66, 0x33.
    // Whatever the top byte holds is dropped, and the last argument is a fixed 255.
    auto value = [](uint32_t rgb) {
        TColorPickerValue v;
        Color32ToPickerValue(MakeColor32(uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 255), v);
        return v;
    };
    FPlayCell->setForegroundColor(value(foreground));
    FPlayCell->setBackgroundColor(value(background));
    FPlayCell->update();
}

void TOldOptionControls::showPlayParam(const TPaintParam& p, bool useGradation, bool useTone)
{
    // The brush is copied first because loadParam keeps a pointer for the preview, and p may be
    // gone by the next repaint. When the copy fails, the controls go on showing the previous
    // brush.
    if (!FPlayParam->Read(&p)) return;
    const uint8_t detail = uint8_t(PaintModeToToolDetail(FPlayParam->Mode()));
    loadParam(*FPlayParam);
    layoutFor(*FPlayParam, detail, false, true);
    FBtnPlayBrush->setGlyphType(PaintModeToGlyph(FPlayParam->Mode()));
    FBtnUseGrad->setGlyphType(useGradation ? kgGradUse : kgGradUnUse);
    FBtnUseTone->setGlyphType(useTone ? kgToneUse : kgToneUnUse);
    // Runs after layoutFor to hide again what that has just shown. The two flags are read back
    // from the controls, so a change of brush keeps whether pausing is possible and whether the
    // lock is lit.
    setPlayMode(true, FBtnPlay->isEnabled(), FLblLock->isEnabled());
}

TOldOptionControls::~TOldOptionControls() { FDrpPenMtd->Detach(); }

void TOldOptionControls::raise(eOldSender s)
{
    // The brush's controls all report through here, so FLoading alone is enough to keep loadParam
    // and setSubMode from looking like edits.
    if (!FLoading && OnChange) OnChange(s);
}

TkVGlyphLabel* TOldOptionControls::makeLabel(TkVGlyphType glyph, int top, TNumMngr& num, bool radius)
{
    auto* l = new TkVGlyphLabel(this);
    l->setGlyphType(glyph);
    bindLabel(l, top, num, radius);
    return l;
}

// A template because the glyph labels and the smoothing's picture label are different classes that
// offer the same drag and double click callbacks. num is captured by reference, so it has to live
// as long as the label can be used.
template <class Label>
void TOldOptionControls::bindLabel(Label* l, int top, TNumMngr& num, bool radius)
{
    l->setGeometry(123, top, 16, 16);
    // The radius label stands for the scale while the brush's nib is an image (its field shows);
    // only the radius goes through the reshaping filters.
    auto scaling = [this, radius] { return radius && !EdtNibShpScl->isHidden(); };
    // A sideways drag moves the value along its slider as the slider shows it, when the profile
    // allows label drags.
    l->OnBeginDrag = [this, &num, radius, scaling](float& position) {
        if (!AppProfile().EnbLblDrag) return;
        if (scaling()) position = NumNibShpScl.Position();
        else position = radius ? NibRadiusInFilter(num.Position()) : num.Position();
    };
    // The reverse of the start: a radius went out through NibRadiusInFilter and comes back through
    // NibRadiusOutFilter. If the two steps disagreed about the filter, or about scale and radius,
    // the value would jump at the first move.
    l->OnDrag = [this, &num, radius, scaling](float position) {
        if (!AppProfile().EnbLblDrag) return;
        if (scaling()) NumNibShpScl.setPosition(std::clamp(position, 0.0f, 1.0f));
        else num.setPosition(radius ? NibRadiusOutFilter(position) : std::clamp(position, 0.0f, 1.0f));
    };
    // A double click puts the value back where the field starts, when the profile allows it.
    l->OnDblClick = [this, &num, scaling] {
        if (!AppProfile().EnbLblDblClk) return;
        // The start values come from SetRange: 1 for the radius, 100 while the label stands for
        // the scale, 2 for the smoothing.
        TNumMngr& m = scaling() ? NumNibShpScl : num;
        m.setValue(m.ValueDefault());
    };
}

// Builds a number's field and ties its report. Format and number are set before FittingWidth is
// asked, since the widest text depends on both.
TNumLabelEditPopup* TOldOptionControls::makeEdit(TNumMngr& num, int top, int width, const char* format,
                                                eOldSender s)
{
    auto* e = new TNumLabelEditPopup(this);
    e->resize(width, 16);
    e->setFormatString(format);
    e->setAssociate(&num);
    // Where the font's digits are wider than the layout reckons with, the field grows to the right
    // so that its widest value (500.0 of a radius or a scale) shows whole beside the button; the
    // models have their widest ranges here.
    e->setGeometry(141, top, std::max(width, e->FittingWidth()), 16);
    // The report hangs on the number, not on the field, so a label drag or a double click raises
    // the same sender as typing. A second makeEdit for the same number would put its own sender in
    // place of this one.
    num.setOnChange([this, s] { raise(s); });
    return e;
}

TkVGlyphButton* TOldOptionControls::makeToggle(TkVGlyphType glyph, int x, int y, const char* hint, eOldSender s)
{
    auto* b = new TkVGlyphButton(this);
    b->setGeometry(x, y, 18, 16);
    b->setGlyphType(glyph);
    b->setAllowAllUp(true);
    // Each switch toggles on its own.
    static int group = 10;
    // The counter is shared by all instances and counts up first: the first switch made gets 11,
    // the next 12, so no two switches meet in a group.
    b->setGroupIndex(++group);
    b->setToolTip(HintToolTip(hint));
    b->OnDown = [this, s] { raise(s); };
    return b;
}

// Takes over the slider direction for each field's popup. The profile's label switches need no
// copy, because the labels ask AppProfile() at each drag or double click.
void TOldOptionControls::UpdateSettings(const CAppProfile& p)
{
    const TGraphicTrackbarOrientation o = p.UseVertSlider ? gtVertical : gtHorizontal;
    for (TNumLabelEditPopup* e : {EdtOptDens, EdtNibRadius, EdtNibShpScl, EdtNibMinRad, EdtBrushSpace, EdtSmoothLevel,
                                  EdtBrushEfct[0], EdtBrushEfct[1], EdtBrushEfct[2]})
        e->Orientation = o;
}

// The drop-down's first mode, 0, stands for tskDrawLocus, so the two enumerations have to keep the
// same order; setSubMode subtracts what is added here.
uint8_t TOldOptionControls::subMode() const { return uint8_t(int(tskDrawLocus) + int(FDrpSubMode->SubPaintMode())); }

void TOldOptionControls::setSubMode(uint8_t sk)
{
    if (sk > tskDrawPolygon) return;
    FLoading = true;
    FDrpSubMode->setSubPaintMode(TSubPaintMode(sk - tskDrawLocus));
    FLoading = false;
}

// Fills the controls from p without a report. p is kept by address, not copied: the preview reads
// it after this returns, so the owner must load another brush before p goes away.
void TOldOptionControls::loadParam(const TPaintParam& p)
{
    FLoading = true;
    FParam = &p;
    if (p.UseShapeImage()) {
        float lo = 0.01f, hi = 5.0f;
        GetShapeImageScaleRange(p.ShapeImageWidth(), p.ShapeImageHeight(), lo, hi);
        // The scale's limits go in before its value is set further down, which could otherwise be
        // held to the previous nib's range.
        NumNibShpScl.setValueMin(lo * 100.0f);
        NumNibShpScl.setValueMax(hi * 100.0f);
    } else {
        NumNibShpScl.setValueMin(0.01f);
        NumNibShpScl.setValueMax(5.0f);
    }
    FAspRot->setSupportAspect(HasParam(p.SupportParams(), ppAspect));
    NumToolDens.setValue(p.FDensity * 100.0f);
    EdtToolName->setCaption(QString::fromStdString(p.FItemName));
    NumBrushSpace.setValue(p.Space() * 100.0f);
    NumBrushEfct[0].setValue(p.FEffect1);
    NumBrushEfct[1].setValue(p.FEffect2);
    NumBrushEfct[2].setValue(p.FEffect3);
    FPrsGam->setGamma(p.FPrsGamma);
    // The nib drawing is handed over complete before DrawShape: the image first, then the numbers,
    // with the aspect turned round so that 0.25 becomes a flattening of 75.
    FAspRot->SetShapeImage(p.UseShapeImage(), p.ShapeImageWidth(), p.ShapeImageHeight(), p.FShapeImageScale * 100.0f);
    FAspRot->SetParams(p.FRadius, p.FMinRadius * 100.0f, 100.0f - p.FAspect * 100.0f, p.FRotation, p.FFlat * 100.0f,
                       p.FAdd * 100.0f, !p.FDigitize);
    FAspRot->DrawShape();
    FDrpAirMap->setAirMapType(p.SupportAirMaps());
    // A brush without falloff maps may still have a smooth edge switch; the drop-down then stands
    // for it, circle for smooth and flat for hard. With neither, the map shown before stays, and
    // layoutFor disables the control.
    if (p.SupportAirMaps() != pamtNo)
        FDrpAirMap->setAirMap(TPaintAirMap(p.FAirMap));
    else if (HasParam(p.SupportParams(), ppSmoothEdge))
        FDrpAirMap->setAirMap(p.FSmoothEdge ? pamCircle : pamFlat);
    FDrpAirMap->setFlat(p.FFlat * 100.0f);
    FDrpAirMap->setAdd(p.FAdd * 100.0f);
    NumNibRadius.setValue(p.FRadius);
    NumNibShpScl.setValue(p.FShapeImageScale * 100.0f);
    NumNibMinRad.setValue(p.FMinRadius * 100.0f);
    if (FBtnPresDens->Down() != p.FPrsDensity) FBtnPresDens->setDown(p.FPrsDensity);
    if (FBtnPresSize->Down() != p.FPrsRadius) FBtnPresSize->setDown(p.FPrsRadius);
    // The switch means the opposite of FDigitize, so equal values are the ones that disagree: a
    // switch that is down with FDigitize true has to come up.
    if (FBtnToolAA->Down() == p.FDigitize) FBtnToolAA->setDown(!p.FDigitize);
    NumSmoothLevel.setValue(float(p.FSmoothLevel));
    FLoading = false;
}

// Chooses what shows from the brush's supported parameters, and the smoothing row from the tool's
// level. With text set, only the density row and the name field can stay visible among the
// controls handled here, since the others carry !text in their condition. Calling it while playing
// brings back controls that setPlayMode hid.
void TOldOptionControls::layoutFor(const TPaintParam& p, uint8_t toolMode, bool text, bool autoSave)
{
    const TPaintParamTypes s = p.SupportParams();
    const bool shape = p.UseShapeImage();
    uint8_t pm = 0;
    // A tool that has no paint mode fails the first test, and pm is then not looked at.
    const bool level5 = ToolDetailToPaintMode(pm, toolMode) && PaintModeToPaintLevel(pm) == pl5;
    for (QWidget* w : {static_cast<QWidget*>(FLblOptDens), static_cast<QWidget*>(EdtOptDens),
                       static_cast<QWidget*>(StaticOptDens)})
        w->setVisible(HasParam(s, ppDensity));
    FLblSmoothLevel->setVisible(level5 && !text);
    EdtSmoothLevel->setVisible(level5 && !text);
    EdtToolName->setVisible(true);
    EdtToolName->setEnabled(HasParam(s, ppItemName));
    for (QWidget* w : {static_cast<QWidget*>(FBtnToolNew), static_cast<QWidget*>(FBtnToolDel),
                       static_cast<QWidget*>(FDrpPenMtd), static_cast<QWidget*>(FDrpSubMode),
                       static_cast<QWidget*>(FDrpAirMap), static_cast<QWidget*>(FBtnPresDens),
                       static_cast<QWidget*>(FBtnToolSave)})
        w->setVisible(!text);
    FBtnToolSave->setEnabled(!text && !autoSave);
    FBtnToolAA->setVisible(HasParam(s, ppDigitize) && !text);
    FAspRot->setVisible(HasParam(s, ppRadius) && !text);
    FPrsGam->setVisible(HasParam(s, ppPrsGamma) && !text);
    FDrpAirMap->setEnabled(!text && (p.SupportAirMaps() != pamtNo || HasParam(s, ppSmoothEdge)));
    for (QWidget* w : {static_cast<QWidget*>(FLblBrushSpace), static_cast<QWidget*>(EdtBrushSpace),
                       static_cast<QWidget*>(StaticBrushSpace)})
        w->setVisible(HasParam(s, ppSpace) && !text);
    const TPaintParamType effects[3] = {ppEffect1, ppEffect2, ppEffect3};
    for (size_t i = 0; i < 3; ++i) {
        const bool on = HasParam(s, effects[i]) && !text;
        FLblBrushEfct[i]->setVisible(on);
        EdtBrushEfct[i]->setVisible(on);
        // The effect rows carry the tool's glyph and name what they change.
        FLblBrushEfct[i]->setGlyphType(ToolDetailToGlyph(toolMode));
        // The brush names its own effects, so the hint has to be fetched again with each layout;
        // label and field get the same text.
        std::string hint;
        p.GetChangeCaption(int(i), hint);
        FLblBrushEfct[i]->setToolTip(HintToolTip(hint.c_str()));
        EdtBrushEfct[i]->setToolTip(HintToolTip(hint.c_str()));
    }
    const bool radiusRow = (HasParam(s, ppRadius) || HasParam(s, ppShapeImage)) && !text;
    FLblNibRadius->setVisible(radiusRow);
    // shape lets at most one of the two fields through, and hiding the scale field is also what
    // turns the label's drag back to the radius.
    EdtNibRadius->setVisible(HasParam(s, ppRadius) && !shape && !text);
    EdtNibShpScl->setVisible(HasParam(s, ppShapeImage) && shape && !text);
    LblNibRadius->setText(shape ? QStringLiteral("%") : QStringLiteral("px"));
    LblNibRadius->setVisible(radiusRow);
    for (QWidget* w : {static_cast<QWidget*>(FLblNibMinRad), static_cast<QWidget*>(EdtNibMinRad),
                       static_cast<QWidget*>(StaticNibMinRad)})
        w->setVisible(HasParam(s, ppMinRadius) && !text);
    FBtnPresSize->setVisible(HasParam(s, ppPrsRadius) && !text);
}
