/*
 * Builds the brush options pane: a strip with nib and sample stroke, a name line and five folding
 * panels of controls. initView fits the pane to a paint mode, deciding which rows and panels show,
 * where they stand and the limits of the image scale; setParam then loads the brush's values,
 * turned into the units on screen. Edits go the other way only as a signal: raise tells OnChange
 * which control was touched, and no value travels with it. Update flags keep linked controls from
 * answering each other. setParam also keeps a pointer to the brush for the delayed sample stroke,
 * so the brush must outlive its display.
 */
#include "palette/ui/brush_option_frame.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/profile.h"
#include "brush/paint_param.h"
#include "brush/shape_image_param.h"
#include "brush/tool_model.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/category_panel.h"
#include "controls/ui/frame_focus.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/preset_previews.h"
#include "controls/ui/pressure_gamma.h"
#include "controls/ui/qt_graphic.h"
#include "image/tmtc.h"
#include "palette/ui/brush_image_frame.h"
#include "palette/ui/pane_host.h"

namespace {

constexpr int kFrameWidth = 210;
constexpr int kRowStep = 22;
// The nib and sample stroke strip stands taller here than on its own (74), the nib as tall as the strip.
constexpr int kBrushImageHeight = 90;
// The stroke panel's anti-alias box, under the smoothing row where that is shown.
constexpr int kAntiAliasTop = 24;

// Limits and start value are in the units on screen, so a density of 100 here is 1.0 in the brush.
// A row with an empty unit shows no unit label and has null as the third name.
struct SRowDef {
    eBrushControl control;
    const char* caption;
    const char* hint;
    float min, max, value;
    const char* format;
    const char* unit;
    int top;
    const char* names[3];  // slider, field, unit
};

// The brush values in their design order; rows that share a place share a top.
constexpr SRowDef kRowDefs[TFrameOptBrushUtil::kRowCount] = {
    {eBrushControl::maxRadius, "最大半径", "ブラシ半径", 0.1f, 500.0f, 1.0f, "%1.1f", "px", 5,
     {"tbrBrushMaxRadius", "edtBrushMaxRadius", "lblBrushMaxRadiusPx"}},
    {eBrushControl::imageScale, "最大半径", "ブラシサイズ", 1.0f, 500.0f, 100.0f, "%1.1f", "%", 5,
     {"tbrBrushScale", "edtBrushScale", "lblBrushScalePercent"}},
    {eBrushControl::minRadius, "最小半径", "最小半径", 0.0f, 100.0f, 100.0f, "%1.0f", "%", 27,
     {"tbrBrushMinRadius", "edtBrushMinRadius", "lblBrushMinRdiusPercent"}},
    {eBrushControl::density, "濃度", "ブラシ濃度", 1.0f, 100.0f, 100.0f, "%1.0f", "%", 49,
     {"tbrBrushDens", "edtBrushDens", "lblBrushDensPercent"}},
    {eBrushControl::spacing, "間隔", "ブラシ間隔", 1.0f, 200.0f, 10.0f, "%1.0f", "%", 137,
     {"tbrBrushSpace", "edtBrushSpace", "lblBrushSpacePercent"}},
    {eBrushControl::extend, "のばし効果", "描画色とクリック位置の色との混ざり具合", 0.0f, 100.0f, 50.0f, "%1.0f", "", 71,
     {"tbrBrushExtend", "edtbrushExtend", nullptr}},
    {eBrushControl::blur, "ぼかし効果", "描画色と周囲の色との混ざり具合", 0.0f, 100.0f, 50.0f, "%1.0f", "", 93,
     {"tbrBrushBlur", "edtBrushBlur", nullptr}},
    {eBrushControl::effectDistance, "影響距離", "混ぜた色の伸び具合", 0.0f, 100.0f, 50.0f, "%1.0f", "", 115,
     {"tbrBrushEffect", "edtBrushEffect", nullptr}},
    {eBrushControl::blurStrength, "ぼかし強度", "ぼかし強度", 0.0f, 100.0f, 50.0f, "%1.0f", "", 71,
     {"tbrBrushBlurStrength", "edtBrushBlurStrength", nullptr}},
    {eBrushControl::exposure, "露光量", "効果の強度", 0.0f, 100.0f, 50.0f, "%1.0f", "", 71,
     {"tbrBrushExposure", "edtBrushExposure", nullptr}},
};

// Takes the keyboard focus out of a number field by giving it to the widget around w; a widget
// without a parent changes nothing.
void FocusParentOf(QWidget* w)
{
    if (QWidget* p = w->parentWidget()) p->setFocus();
}

struct SMethodDef {
    TkVGlyphType glyph;
    const char* hint;
};
// The order matters: a button's place in this table is its distance from tskDrawLocus, which
// getSubMode adds and setSubmode uses as an index.
constexpr SMethodDef kMethods[7] = {
    {kgDrawLocus, "フリーハンド"}, {kgDrawLine, "単線描画"},   {kgDrawCurve, "曲線描画"},
    {kgDrawMultiLine, "複線描画"}, {kgDrawRectangle, "矩形描画"}, {kgDrawEllipse, "楕円描画"},
    {kgDrawPolygon, "多角形描画"},
};

}  // namespace

// ---- one numeric row ----


TOptValueRow::TOptValueRow(QWidget* parent, const char* caption, const char* hint, float min, float max,
                           float value, const char* format, const char* unitText)
{
    num.setValueMin(min);
    num.setValueMax(max);
    num.setValueDefault(value);
    num.setValue(value);
    bar = new TLabeledGraphicTrackbar(parent);
    bar->setCaption(QString::fromUtf8(caption));
    bar->setToolTip(QString::fromUtf8(hint));
    edit = new TNumLabelEdit(parent);
    edit->setFormatString(format);
    // The field is tied to num itself and the callbacks below hold this, so a row must stay at its
    // address. The frame keeps its rows behind pointers, which can be moved without moving the
    // row.
    edit->setAssociate(&num);
    edit->setToolTip(QString::fromUtf8(hint));
    unit = new QLabel(QString::fromUtf8(unitText), parent);
    unit->setVisible(unitText[0] != '\0');
    LinkTrackbarToModel(bar, num, FValueUpdate, [this] {
        if (OnChange) OnChange();
    });
    // The field is as wide as the widest value of the row needs (500.0 px of a radius), taken
    // from the slider, whatever range the model is given later.
    edit->resize(kEditWidth, 16);
    FEditWidth = std::max(kEditWidth, edit->FittingWidth(min, max));
    FAnchor = FollowResize(parent, [this] { place(); });
    setTop(0);
}

// The slider, field and label belong to their parent widget. The resize anchor goes with the row,
// because its callback holds this and a later resize of the parent would call into a dead row.
TOptValueRow::~TOptValueRow() { delete FAnchor; }

void TOptValueRow::setTop(int t)
{
    FTop = t;
    place();
}

// The design width is the parent width at which the row stands in its base position; place spreads
// the difference.
void TOptValueRow::setDesignWidth(int width)
{
    FDesignWidth = width;
    place();
}

// A wide field grows to the left at the slider's cost, and width gained by the parent goes to the
// slider. With a field 6 pixels over kEditWidth and a parent 20 over the design width, the slider
// is 149 - 6 + 20 = 163 wide, the field starts at 168 and the unit at 211. In a very narrow parent
// the slider stops at width 0.
void TOptValueRow::place()
{
    const int wider = FEditWidth - kEditWidth;
    const int grown = bar->parentWidget()->width() - FDesignWidth;
    bar->setGeometry(3, FTop, std::max(0, 149 - wider + grown), 21);
    edit->setGeometry(154 - wider + grown, FTop, FEditWidth, 16);
    unit->setGeometry(191 + grown, FTop + 3, 16, 16);
}

int TOptValueRow::top() const { return bar->y(); }
int TOptValueRow::editBottom() const { return edit->y() + edit->height(); }

void TOptValueRow::setVisible(bool v)
{
    bar->setVisible(v);
    edit->setVisible(v);
    // A row without unit text keeps its label hidden even while the row shows.
    unit->setVisible(v && !unit->text().isEmpty());
}

// Asks whether the row itself was switched off. Qt's isVisible would also answer false while a
// parent, such as a folded panel's content, is not on screen.
bool TOptValueRow::isVisible() const { return !bar->isHidden(); }

void TOptValueRow::setNames(const char* barName, const char* editName, const char* unitName)
{
    bar->setObjectName(QString::fromLatin1(barName));
    edit->setObjectName(QString::fromLatin1(editName));
    if (unitName) unit->setObjectName(QString::fromLatin1(unitName));
}

// A new centre changes how values map onto the slider, so the position is taken from num again.
// FValueUpdate marks the move as the code's own, so that it is not treated as a drag and written
// back into num.
void TOptValueRow::setCentre(float centre)
{
    num.setUseCenter(true);
    num.setValueCenter(centre);
    FValueUpdate = true;
    bar->setPosition(num.Position());
    FValueUpdate = false;
}

// ---- the frame ----

TFrameOptBrushUtil::TFrameOptBrushUtil(QWidget* parent) : QWidget(parent)
{
    setFont(DefaultUIQFont());
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // The nib with its handles and a sample stroke of the brush beside it.
    FBrushImage = new TFrameOptBrushImage(this);
    FBrushImage->setFixedHeight(kBrushImageHeight);
    FAspRot = FBrushImage->AspRot();
    // The handles can change the radius, minimum radius, aspect or rotation, yet the signal names
    // maxRadius for all of them, so a receiver has to go by the sender kind.
    FBrushImage->OnChange = [this] { raise({SBrushSender::nib, eBrushControl::maxRadius}); };
    lay->addWidget(FBrushImage);
    // The sample stroke is painted by the brush's engine: while a slider is dragged it follows at
    // most ten times a second, always with the latest brush, so the values and the nib keep pace.
    FStrokeTimer = new QTimer(this);
    FStrokeTimer->setObjectName(QStringLiteral("sampleStrokeTimer"));
    FStrokeTimer->setSingleShot(true);
    FStrokeTimer->setInterval(100);
    QObject::connect(FStrokeTimer, &QTimer::timeout, this, [this] {
        // The brush is read when the timer fires, not when it starts, so the stroke shows the
        // values it has by then.
        if (FPaintParam != nullptr) FBrushImage->StrokePreview()->SetPaintParam(*FPaintParam);
    });

    // The brush's name and its save button.
    auto* namePanel = new QWidget(this);
    namePanel->setFixedHeight(22);
    FBtnSave = new TkVGlyphButton(namePanel);
    FBtnSave->setGeometry(2, 2, 18, 18);
    FBtnSave->setGlyphType(kgSave);
    FBtnSave->setToolTip(QString::fromUtf8("設定を保存"));
    FBtnSave->OnClick = [this] {
        if (OnToolSave) OnToolSave();
    };
    FLblToolName = new QLabel(namePanel);
    FLblToolName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The name takes the width of the frame, 9 pixels short of its right edge.
    FollowResize(namePanel, [this, namePanel] {
        // At the design width of 210 this gives 175, the same as the starting geometry set below;
        // the lower bound keeps a narrow panel from asking for a negative width.
        FLblToolName->setGeometry(26, 2, std::max(0, namePanel->width() - 35), 18);
    });
    FLblToolName->setGeometry(26, 2, 175, 18);
    lay->addWidget(namePanel);
    NameControls({{FBrushImage, "FrameOptBrushImage"}, {FAspRot, "FAspRot"}, {namePanel, "Panel1"},
                  {FBtnSave, "FBtnToolSave"}, {FLblToolName, "lblToolName"}});

    FGroup = new TCategoryPanelGroup(this);
    lay->addWidget(FGroup, 1);
    const CAppProfile& prof = AppProfile();
    struct SPanelDef {
        const char* caption;
        QWidget* content;
        bool collapsed;
        bool CAppProfile::*field;
    };
    // The order fixes the indices used on FPanels: 0 brush values, 1 drawing method, 2 stroke, 3
    // pressure, 4 distribution. The build functions run while this array is filled, so their
    // controls exist before the first panel is made.
    const SPanelDef defs[5] = {
        {"ブラシ設定", buildBrushValues(), prof.OptBrushCollapsed, &CAppProfile::OptBrushCollapsed},
        {"描画方法", buildStrokeMethod(), prof.OptStrokeMethodCollapsed, &CAppProfile::OptStrokeMethodCollapsed},
        {"ストローク設定", buildStroke(), prof.OptStrokeCollapsed, &CAppProfile::OptStrokeCollapsed},
        {"筆圧", buildGamma(), prof.OptGammaCollapsed, &CAppProfile::OptGammaCollapsed},
        {"濃度分布", buildDistribute(), prof.OptDistributeCollapsed, &CAppProfile::OptDistributeCollapsed},
    };
    for (int i = 0; i < 5; ++i) {
        auto* p = new TCategoryPanel(QString::fromUtf8(defs[i].caption), defs[i].content);
        p->setCollapsed(defs[i].collapsed);
        // The member pointer is copied into the callback because defs ends with the constructor.
        // Folding or opening a panel then writes its state straight into the profile, where the
        // next frame built finds it.
        const auto field = defs[i].field;
        p->OnCollapseChange = [field](bool collapsed) { AppProfile().*field = collapsed; };
        FPanels[size_t(i)] = p;
        FGroup->addPanel(p);
    }
    // Opening a panel gives it the height its content needs now.
    FPanels[0]->OnBeforeExpand = [this] { FPanels[0]->setContentHeight(brushOptHeight()); };
    setMinimumWidth(kFrameWidth);
}

// Members go before the QWidget base deletes the child widgets, so each row removes its resize
// anchor while the widget it follows still exists.
TFrameOptBrushUtil::~TFrameOptBrushUtil() = default;

QWidget* TFrameOptBrushUtil::buildBrushValues()
{
    FBrushValues = new QWidget;
    FBrushValues->setObjectName(QStringLiteral("FrameOptBrush"));
    FBrushValues->resize(kFrameWidth, 225);
    // A press on the background or a unit label takes the keyboard from the fields to the values'
    // own frame; the other panels' frames hand it to their panel.
    MoveFocusOnPress(FBrushValues, [this] {
        if (FBrushValues->isVisible()) FBrushValues->setFocus();
    });
    for (const SRowDef& d : kRowDefs) {
        auto r = std::make_unique<TOptValueRow>(FBrushValues, d.caption, d.hint, d.min, d.max, d.value, d.format,
                                                d.unit);
        r->setTop(d.top);
        r->setNames(d.names[0], d.names[1], d.names[2]);
        const eBrushControl c = d.control;
        r->OnChange = [this, c] { raise({SBrushSender::value, c}); };
        // The control's own number is the index, so a control added to kRowDefs needs a number
        // that lies inside FRows; row looks it up the same way.
        FRows[size_t(c)] = std::move(r);
    }
    // The radius runs from 0.1 to 500, so on an even scale 20 would sit only 4 percent along. The
    // centre gives the small radii more of the slider.
    row(eBrushControl::maxRadius).setCentre(20.0f);
    row(eBrushControl::imageScale).setCentre(100.0f);
    return FBrushValues;
}

QWidget* TFrameOptBrushUtil::buildStrokeMethod()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("FrameOptStrokeMethod"));
    w->resize(kFrameWidth, 40);
    for (int i = 0; i < 7; ++i) {
        auto* b = new TkVGlyphButton(w);
        b->setGeometry(3 + 25 * i, 6, 24, 24);
        b->setGlyphType(kMethods[i].glyph);
        b->setToolTip(QString::fromUtf8(kMethods[i].hint));
        b->setGroupIndex(1);
        b->setAllowAllUp(false);
        b->OnDown = [this, b] {
            // FMethodUpdate is set while code presses a button, here at the start and in
            // setSubmode, so those presses are not reported. The second test passes over a button
            // that is not down.
            if (FMethodUpdate || !b->Down()) return;
            raise({SBrushSender::strokeMethod, eBrushControl::density});
        };
        FMethod[size_t(i)] = b;
        static constexpr const char* kNames[7] = {"FBtnLocus",     "FBtnLine",    "FBtnCurve",  "FBtnMultiLine",
                                                  "FBtnRectangle", "FBtnEllipse", "FBtnPolygon"};
        b->setObjectName(QString::fromLatin1(kNames[i]));
    }
    FMethodUpdate = true;
    FMethod[0]->setDown(true);
    FMethodUpdate = false;
    return w;
}

QWidget* TFrameOptBrushUtil::buildStroke()
{
    FStroke = new QWidget;
    FStroke->setObjectName(QStringLiteral("FrameOptStroke"));
    FStroke->resize(kFrameWidth, 67);
    MoveFocusOnPress(FStroke, [this] { FocusParentOf(FStroke); });
    FSmooth = std::make_unique<TOptValueRow>(FStroke, "手ぶれ補正", "手ぶれ補正強度", 0.0f, 24.0f, 2.0f, "%1.0f", "");
    FSmooth->setTop(5);
    FSmooth->setNames("tbrSmoothLevel", "edtSmoothLevel");
    FSmooth->OnChange = [this] { raise({SBrushSender::value, eBrushControl::smoothLevel}); };
    FChkAntiAlias = new TOptCheckBox(QString::fromUtf8("アンチエイリアス"), FStroke);
    FChkAntiAlias->setGeometry(3, kAntiAliasTop, 150, 17);
    FChkAntiAlias->setChecked(true);
    FChkAntiAlias->setToolTip(QString::fromUtf8("アンチエイリアスを有効にする"));
    FChkAntiAlias->setObjectName(QStringLiteral("chkAntiAlias"));
    // Qt sends clicked when the user presses the box but not for setChecked, so loading a brush in
    // setParam reports nothing from here.
    QObject::connect(FChkAntiAlias, &QCheckBox::clicked, this,
                     [this] { raise({SBrushSender::value, eBrushControl::antiAlias}); });
    return FStroke;
}

QWidget* TFrameOptBrushUtil::buildGamma()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("FrameOptGamma"));
    w->resize(kFrameWidth, 64);
    MoveFocusOnPress(w, [w] { FocusParentOf(w); });
    FPrsGamma = new TPressureGamma(w);
    FPrsGamma->setGeometry(3, 3, 30, 30);
    FGammaNum.setValueMin(0.05f);
    FGammaNum.setValueMax(6.0f);
    FGammaNum.setValueDefault(1.0f);
    FGammaNum.setValue(1.0f);
    FGammaNum.setAmount(0.1f);
    FGammaNum.setUseCenter(true);
    FGammaNum.setValueCenter(1.0f);
    FGammaBar = new TLabeledGraphicTrackbar(w);
    FGammaBar->setCaption(QString::fromUtf8("筆圧補正"));
    FGammaBar->setGeometry(39, 10, 114, 21);
    FGammaBar->setToolTip(QString::fromUtf8("筆圧のかかり具合"));
    FGammaEdit = new TNumLabelEdit(w);
    FGammaEdit->setFormatString("%1.2f");
    FGammaEdit->setAssociate(&FGammaNum);
    FGammaEdit->setGeometry(154, 10, 33, 16);
    // The model, the slider and the curve follow each other; the first change is the one reported.
    auto guarded = [this](auto fn) {
        // Setting one of the three moves the others, whose handlers come back here and stop at the
        // flag. raise waits until the flag is cleared, so one edit gives one report and the
        // receiver finds model, slider and curve in step.
        if (FGammaUpdate) return;
        FGammaUpdate = true;
        fn();
        FGammaUpdate = false;
        raise({SBrushSender::value, eBrushControl::gamma});
    };
    // guarded is a local of this function, so each handler carries its own copy.
    FGammaNum.setOnChange([this, guarded] {
        guarded([this] {
            FGammaBar->setPosition(FGammaNum.Position());
            FPrsGamma->setGamma(FGammaNum.Value());
        });
    });
    FGammaBar->OnChange = [this, guarded] {
        guarded([this] {
            // The position goes through the model first, because the model turns it into the gamma
            // value that the curve needs.
            FGammaNum.setPosition(FGammaBar->Position());
            FPrsGamma->setGamma(FGammaNum.Value());
        });
    };
    FPrsGamma->OnChange = [this, guarded] {
        guarded([this] {
            // The curve holds the gamma itself, so here the model takes the value and the slider
            // takes its position from the model.
            FGammaNum.setValue(FPrsGamma->Gamma());
            FGammaBar->setPosition(FGammaNum.Position());
        });
    };
    // The first placing of the slider runs under the flag, so it neither writes a position back
    // into the model nor reports a change.
    FGammaUpdate = true;
    FGammaBar->setPosition(FGammaNum.Position());
    FGammaUpdate = false;
    FChkDens = new TOptCheckBox(QString::fromUtf8("濃度変化"), w);
    FChkDens->setGeometry(39, 38, 80, 17);
    FChkDens->setChecked(true);
    FChkDens->setToolTip(QString::fromUtf8("筆圧でブラシ濃度をコントロールする"));
    FChkSize = new TOptCheckBox(QString::fromUtf8("サイズ変化"), w);
    FChkSize->setGeometry(121, 38, 86, 17);
    FChkSize->setChecked(true);
    FChkSize->setToolTip(QString::fromUtf8("筆圧でブラシサイズをコントロールする"));
    NameControls({{FPrsGamma, "FPrsGamma"}, {FGammaBar, "tbrGamma"}, {FGammaEdit, "edtGamma"}, {FChkDens, "chkDens"},
                  {FChkSize, "chkSize"}});
    // Like the anti-alias box, these two report by clicked, so setParam can set them without a
    // signal.
    QObject::connect(FChkDens, &QCheckBox::clicked, this,
                     [this] { raise({SBrushSender::value, eBrushControl::prsDensity}); });
    QObject::connect(FChkSize, &QCheckBox::clicked, this,
                     [this] { raise({SBrushSender::value, eBrushControl::prsSize}); });
    return w;
}

QWidget* TFrameOptBrushUtil::buildDistribute()
{
    FDistribute = new QWidget;
    FDistribute->setObjectName(QStringLiteral("FrameOptDistribute"));
    FDistribute->resize(kFrameWidth, 50);
    MoveFocusOnPress(FDistribute, [this] { FocusParentOf(FDistribute); });
    FFlat = std::make_unique<TOptValueRow>(FDistribute, "平坦", "エッジの硬さ", 0.0f, 100.0f, 0.0f, "%1.0f", "%");
    FFlat->setTop(5);
    FFlat->setNames("tbrFlat", "edtFlat", "lblFlatPercent");
    FFlat->OnChange = [this] { raise({SBrushSender::value, eBrushControl::flat}); };
    FAdd = std::make_unique<TOptValueRow>(FDistribute, "底上げ", "エッジの濃度", 0.0f, 100.0f, 0.0f, "%1.0f", "%");
    FAdd->setTop(27);
    FAdd->setNames("tbrAdd", "edtAdd", "lblAddPercent");
    FAdd->OnChange = [this] { raise({SBrushSender::value, eBrushControl::add}); };
    return FDistribute;
}

// Smoothing and the two distribution rows have members of their own; the rest come from FRows. A
// control numbered past the end of FRows gets the density row, so callers have a row to work with
// in that case too. The rows must have been built before the first call.
TOptValueRow& TFrameOptBrushUtil::row(eBrushControl c)
{
    switch (c) {
        case eBrushControl::smoothLevel: return *FSmooth;
        case eBrushControl::flat: return *FFlat;
        case eBrushControl::add: return *FAdd;
        default: break;
    }
    const size_t i = size_t(c);
    return *FRows[i < FRows.size() ? i : size_t(eBrushControl::density)];
}

// An edit made before the owner has set OnChange is dropped.
void TFrameOptBrushUtil::raise(SBrushSender s)
{
    if (OnChange) OnChange(s);
}


void TFrameOptBrushUtil::setToolName(const QString& name) { FLblToolName->setText(name); }

// A brush with an image for its nib is sized in percent of that image, any other by its radius.
// The two rows share a top, so just one of them may show at a time.
void TFrameOptBrushUtil::changeBrushMaxRadius(const TPaintParam& param)
{
    const bool shape = param.UseShapeImage();
    row(eBrushControl::maxRadius).setVisible(!shape);
    row(eBrushControl::imageScale).setVisible(shape);
    TNumMngr& scale = row(eBrushControl::imageScale).num;
    if (shape) {
        float lo = 0.01f, hi = 5.0f;
        GetShapeImageScaleRange(param.ShapeImageWidth(), param.ShapeImageHeight(), lo, hi);
        // The range comes as factors and the row works in percent, so limits of 0.01 and 5.0
        // become 1 and 500.
        scale.setValueMax(hi * 100.0f);
        scale.setValueMin(lo * 100.0f);
    } else {
        scale.setValueMax(5.0f);
        scale.setValueMin(0.01f);
    }
}

// Measures down to the lowest row shown and adds 10 pixels. Spacing stands under the last effect
// row, so it is asked first. With fields 16 high, spacing at 137 gives 137 + 16 + 10 = 163, and
// density as the last row gives 49 + 16 + 10 = 75. The cast is needed because row is not const;
// nothing is changed through it.
int TFrameOptBrushUtil::brushOptHeight() const
{
    auto& self = const_cast<TFrameOptBrushUtil&>(*this);
    if (FLayout.spacing) return self.row(eBrushControl::spacing).editBottom() + 10;
    if (FLayout.extendRows) return self.row(eBrushControl::effectDistance).editBottom() + 10;
    if (FLayout.blurStrength) return self.row(eBrushControl::blurStrength).editBottom() + 10;
    if (FLayout.exposure) return self.row(eBrushControl::exposure).editBottom() + 10;
    return self.row(eBrushControl::density).editBottom() + 10;
}

// Fits the frame to paint mode pm and presses the button of drawing method sk. The order inside
// counts: the layout is worked out first, then rows are shown and moved, and only then are panel
// heights set, since brushOptHeight reads both the layout and the row positions. Apart from the
// image scale, the brush's values are left to setParam.
void TFrameOptBrushUtil::initView(uint8_t pm, uint8_t sk, const TPaintParam& param)
{
    FPaintMode = pm;
    FLayout = BrushFrameLayout(pm, param);
    const SBrushFrameLayout& l = FLayout;
    FBrushImage->changePaintMode(pm);
    FBtnSave->setEnabled(!AppProfile().DrawToolAutoSave);
    FLblToolName->setText(QString::fromStdString(param.FItemName));

    // Brush values: the rows of the mode, the spacing row under the last effect row shown.
    row(eBrushControl::maxRadius).setVisible(l.maxRadius);
    row(eBrushControl::imageScale).setVisible(l.imageScale);
    for (eBrushControl c : {eBrushControl::extend, eBrushControl::blur, eBrushControl::effectDistance})
        row(c).setVisible(l.extendRows);
    row(eBrushControl::blurStrength).setVisible(l.blurStrength);
    row(eBrushControl::exposure).setVisible(l.exposure);
    row(eBrushControl::spacing).setVisible(l.spacing);
    const eBrushControl last = l.extendRows     ? eBrushControl::effectDistance
                               : l.blurStrength ? eBrushControl::blurStrength
                               : l.exposure     ? eBrushControl::exposure
                                                : eBrushControl::density;
    // Spacing closes the gap left by hidden effect rows: it goes to 115 + 22 = 137 under
    // effectDistance, to 71 + 22 = 93 under blurStrength or exposure, and to 49 + 22 = 71 under
    // density.
    row(eBrushControl::spacing).setTop(row(last).top() + kRowStep);
    TNumMngr& scale = row(eBrushControl::imageScale).num;
    // Settles by the brush's nib which of the radius and image scale rows shows, over the
    // visibility set above. It also sets the scale's limits, so it has to come before the midpoint
    // is taken from them.
    changeBrushMaxRadius(param);
    if (param.UseShapeImage()) {
        const float mid = (scale.ValueMin() + scale.ValueMax()) / 2.0f;
        // Limits of 1 and 500 have their middle at 250.5, which is held to 200; limits of 1 and
        // 300 give 150.5, which stays.
        row(eBrushControl::imageScale).setCentre(mid > 200.0f ? 200.0f : mid);
        scale.setValue(param.FShapeImageScale * 100.0f);
    } else {
        const float mid = (scale.ValueMin() + scale.ValueMax()) / 2.0f;
        row(eBrushControl::imageScale).setCentre(mid > 0.2f ? 0.2f : mid);
    }
    FPanels[0]->setContentHeight(brushOptHeight());

    setSubmode(sk);

    // Stroke panel: smoothing for the current brushes, anti-aliasing moved up where it stands alone.
    FSmooth->setVisible(l.smoothRow);
    FChkAntiAlias->setVisible(l.antiAlias);
    // Alone, the box moves up to the smoothing row's top of 5 and the content is 5 + 17 + 10 = 32
    // high; below that row it is 24 + 17 + 10 = 51. The height is read from the box, so the move
    // comes first.
    FChkAntiAlias->move(3, l.smoothRow ? kAntiAliasTop : FSmooth->top());
    FPanels[2]->setContentHeight(l.antiAlias ? FChkAntiAlias->y() + FChkAntiAlias->height() + 10 : 0);

    // Distribution panel: an open, empty panel for brushes without air maps.
    FFlat->setVisible(l.distributeRows);
    FAdd->setVisible(l.distributeRows);
    // A hidden row keeps its place, so the height is 27 + 16 + 10 = 53 whether the two rows show
    // or not.
    FPanels[4]->setContentHeight(FAdd->editBottom() + 10);

    FPanels[4]->setVisible(l.distributeFrame);
    FPanels[3]->setVisible(true);
    FPanels[2]->setVisible(l.strokePanel);
    FPanels[0]->setVisible(true);
    FPanels[1]->setVisible(true);
    FAspRot->setSupportAspect(HasParam(param.SupportParams(), ppAspect));
}

void TFrameOptBrushUtil::setParam(const TPaintParam& p)
{
    // Setting a value can end in OnChange, and a receiver that answers by calling setParam again
    // is turned away here instead of going round in a loop.
    if (FUpdate) return;
    FUpdate = true;
    FPaintParam = &p;
    FBrushImage->setShapeImage(p, false);
    // A running timer is not started over: calls at 0, 40 and 80 ms lead to one stroke at 100 ms.
    // Restarting it would hold the stroke back for as long as a drag kept the calls less than 100
    // ms apart.
    if (!FStrokeTimer->isActive()) FStrokeTimer->start();
    // Fractions are shown as percent, so a minimum radius of 0.25 reads 25, while the radius and
    // the effect values go in as they are.
    row(eBrushControl::maxRadius).num.setValue(p.FRadius);
    row(eBrushControl::imageScale).num.setValue(p.FShapeImageScale * 100.0f);
    row(eBrushControl::minRadius).num.setValue(p.FMinRadius * 100.0f);
    row(eBrushControl::density).num.setValue(p.FDensity * 100.0f);
    row(eBrushControl::spacing).num.setValue(p.Space() * 100.0f);
    // FEffect1 feeds three rows: extend here, blurStrength and exposure below. They share one
    // place in the panel, and the layout of the paint mode picks which is shown.
    row(eBrushControl::extend).num.setValue(p.FEffect1);
    row(eBrushControl::blur).num.setValue(p.FEffect2);
    row(eBrushControl::effectDistance).num.setValue(p.FEffect3);
    row(eBrushControl::blurStrength).num.setValue(p.FEffect1);
    row(eBrushControl::exposure).num.setValue(p.FEffect1);
    FSmooth->num.setValue(float(p.FSmoothLevel));
    // The box and the field are opposites: a brush with FDigitize set shows the box cleared.
    FChkAntiAlias->setChecked(!p.FDigitize);
    // Setting the model is enough, as its change handler moves the slider and the curve.
    FGammaNum.setValue(p.FPrsGamma);
    FChkDens->setChecked(p.FPrsDensity);
    FChkSize->setChecked(p.FPrsRadius);
    FFlat->num.setValue(p.FFlat * 100.0f);
    FAdd->num.setValue(p.FAdd * 100.0f);
    FUpdate = false;
}

// The first button found down gives the method, counted from tskDrawLocus; with none down the
// answer is tskDrawLocus.
uint8_t TFrameOptBrushUtil::getSubMode() const
{
    for (int i = 0; i < 7; ++i)
        if (FMethod[size_t(i)]->Down()) return uint8_t(tskDrawLocus + i);
    return tskDrawLocus;
}

// Lets up whatever is down, then presses the button at index sk, all under FMethodUpdate so that
// no strokeMethod signal goes out. A value above tskDrawPolygon would lie past the seven buttons
// and presses none.
void TFrameOptBrushUtil::setSubmode(uint8_t sk)
{
    FMethodUpdate = true;
    for (TkVGlyphButton* b : FMethod)
        if (b->Down()) b->setDown(false);
    if (sk <= tskDrawPolygon) FMethod[sk]->setDown(true);
    FMethodUpdate = false;
}
