#include "palette/ui/transform_ruler_frames.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "aids/ruler_data.h"
#include "aids/ui/num_row.h"
#include "controls/ui/frame_focus.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/qt_graphic.h"
#include "document/paper.h"

namespace {

QString Text(const char* s) { return QString::fromUtf8(s); }

constexpr int kTransformEditWidth = 42, kTransformEditHeight = 16;

// The ruler frame: its size, the rotation row's text line, and the columns of the values (right
// aligned, ending where the other option frames' fields end) and of their units.
constexpr int kRulerFrameWidth = 210, kRulerFrameHeight = 87;
constexpr int kRotRowTop = 13, kLabelHeight = 13;
constexpr int kValueLeft = 150, kValueWidth = 38, kUnitLeft = 191;
// Under the rotation row the opacity bar stands this far below the row's text line, its value
// and unit 3 pixels lower, level with the bar's caption.
constexpr int kOpacityBarBelow = 28, kOpacityTextBelow = 31;
// Without the rotation row the opacity row takes its place: the text on the row's line, the bar
// 4 pixels above it.
constexpr int kOpacityBarAbove = 4;

TNumEdit* Edit(QWidget* parent, TNumMngr& m, const char* format, const char* name, const char* hint)
{
    auto* e = new TNumEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAssociate(&m);
    e->setFormatString(format);
    e->setFixedWidth(48);
    if (hint) e->setToolTip(Text(hint));
    return e;
}

// The transform's fields: labels that a click turns into the number editor.
TNumLabelEdit* LabelEdit(QWidget* parent, TNumMngr& m, const char* format, const char* name, const char* hint)
{
    auto* e = new TNumLabelEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFormatString(format);
    e->setAssociate(&m);
    e->setToolTip(Text(hint));
    e->setFixedSize(kTransformEditWidth, kTransformEditHeight);
    return e;
}

// With Shift held the dial moves in 24 steps of its turn: 15 degrees.
void SnapWithShift(float& p)
{
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier) p = std::trunc(p * 24.0f + 0.5f) / 24.0f;
}

}  // namespace

// ---- the free transform ----

TFrameOptFreeTransform::TFrameOptFreeTransform(TTransformOptionValues& values, QWidget* parent)
    : QWidget(parent), FValues(values)
{
    setObjectName(QStringLiteral("FrameOptFreeTransform"));
    // Every control at its place in the 210 x 340 frame; the captions and units sit beside the
    // fields they name.
    auto label = [](QWidget* parent, const QString& text, int x, int y) {
        auto* l = new QLabel(text, parent);
        l->move(x, y);
        return l;
    };

    auto* datum = new QGroupBox(Text("基準点"), this);
    datum->setGeometry(5, 3, 200, 54);
    edtX = LabelEdit(datum, values.NumMngrX, "%1.1f", "edtX", "基準点のX座標");
    edtY = LabelEdit(datum, values.NumMngrY, "%1.1f", "edtY", "基準点のY座標");
    label(datum, QStringLiteral("X"), 20, 22);
    FUnitX = label(datum, QStringLiteral("px"), 0, 22);
    FLblY = label(datum, QStringLiteral("Y"), 0, 22);
    FUnitY = label(datum, QStringLiteral("px"), 0, 22);

    auto* scale = new QGroupBox(Text("拡大・縮小"), this);
    scale->setGeometry(3, 63, 200, 74);
    edtWidth = LabelEdit(scale, values.NumMngrWidth, "%1.1f", "edtWidth", "幅の拡大率");
    edtHeight = LabelEdit(scale, values.NumMngrHeight, "%1.0f", "edtHeight", "高さの拡大率");
    label(scale, Text("幅"), 16, 23);
    FUnitWidth = label(scale, QStringLiteral("%"), 0, 23);
    FLblHeight = label(scale, Text("高さ"), 0, 23);
    FUnitHeight = label(scale, QStringLiteral("%"), 0, 23);
    chkFix = new TOptCheckBox(Text("縦横比を固定"), scale);
    chkFix->setObjectName(QStringLiteral("chkFix"));
    chkFix->move(16, 48);
    chkFix->resize(chkFix->sizeHint().width(), 17);

    auto* rot = new QGroupBox(Text("回転"), this);
    rot->setGeometry(5, 143, 200, 59);
    tbrRot = new TGraphicTrackbar(rot);
    tbrRot->setObjectName(QStringLiteral("tbrRot"));
    tbrRot->setOrientation(gtClockWise);
    tbrRot->setGeometry(51, 14, 32, 32);
    tbrRot->OnOutFilter = SnapWithShift;
    tbrRot->setToolTip(Text("回転角度"));
    edtRot = LabelEdit(rot, values.NumMngrRot, "%1.1f", "edtRot", "回転角度");
    FUnitRot = label(rot, Text("°"), 0, 24);
    placeFields();

    auto* pers = new TPressableTrackbar<TLabeledGraphicTrackbar>(this);
    tbrPers = pers;
    tbrPers->setObjectName(QStringLiteral("tbrPers"));
    tbrPers->setCaption(Text("遠近感"));
    tbrPers->setToolTip(Text("遠近感"));
    tbrPers->setGeometry(3, 216, 204, 24);
    tbrPers->setPosition(1.0f);
    ButtonFlipLR = new QPushButton(Text("左右反転"), this);
    ButtonFlipLR->setObjectName(QStringLiteral("ButtonFlipLR"));
    ButtonFlipLR->setGeometry(7, 246, 196, 24);
    ButtonFlipTB = new QPushButton(Text("上下反転"), this);
    ButtonFlipTB->setObjectName(QStringLiteral("ButtonFlipTB"));
    ButtonFlipTB->setGeometry(7, 276, 196, 24);
    ButtonFlipLR->setObjectName(QStringLiteral("ButtonFlipLR"));
    ButtonFlipTB->setObjectName(QStringLiteral("ButtonFlipTB"));
    btnOk = new QPushButton(Text("適用"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(7, 319, 90, 20);
    btnCancel = new QPushButton(Text("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(114, 319, 90, 20);

    using S = TTransformOptionValues;
    tbrRot->OnChange = [this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        FValues.NumMngrRot.setPosition(tbrRot->Position());
        FValueUpdate = false;
    };
    tbrPers->OnChange = [this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        FValues.NumMngrPers.setPosition(tbrPers->Position());
        // The slider shows what its model took: the position its value gives back may differ from
        // the pointer's in the last bit.
        tbrPers->setPosition(FValues.NumMngrPers.Position());
        FValueUpdate = false;
    };
    pers->OnMouseDown = [this] { FValues.BeginTransformParamChange(); };
    pers->OnMouseUp = [this] { FValues.EndTransformParamChange(); };
    FRotFollower = std::make_unique<TModelFollower>(values.NumMngrRot, [this] { syncDial(); });
    FPersFollower = std::make_unique<TModelFollower>(values.NumMngrPers, [this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        tbrPers->setPosition(FValues.NumMngrPers.Position());
        FValueUpdate = false;
    });
    QObject::connect(chkFix, &QCheckBox::toggled, this, [this](bool on) { FValues.chkFix = on; });
    QObject::connect(chkFix, &QCheckBox::clicked, this, [this] { moveParentFocus(); });
    // The editor gives the keyboard back to its group box, which would hand it on to its first check
    // box or to the next button as the editor hides: the frame keeps it instead, so that Space after
    // Return, Esc or Tab presses nothing.
    for (TNumLabelEdit* e : {edtX, edtY, edtWidth, edtHeight, edtRot}) e->OnEditExit = [this] { moveParentFocus(); };
    // The group boxes take the presses on their backgrounds, and the unit labels pass theirs on to them.
    for (QWidget* w : std::initializer_list<QWidget*>{this, datum, scale, rot})
        MoveFocusOnPress(w, [this] { moveParentFocus(); });
    QObject::connect(ButtonFlipLR, &QPushButton::clicked, this, [this] { FValues.TransformOptionChange(S::sndFlipLR); });
    QObject::connect(ButtonFlipTB, &QPushButton::clicked, this, [this] { FValues.TransformOptionChange(S::sndFlipTB); });
    QObject::connect(btnOk, &QPushButton::clicked, this, [this] { FValues.TransformOptionChange(S::sndOk); });
    QObject::connect(btnCancel, &QPushButton::clicked, this, [this] { FValues.TransformOptionChange(S::sndCancel); });
    fitEdits();
}

void TFrameOptFreeTransform::syncDial()
{
    if (FValueUpdate) return;
    FValueUpdate = true;
    tbrRot->setPosition(FValues.NumMngrRot.Position());
    FValueUpdate = false;
}

void TFrameOptFreeTransform::fitEdits()
{
    for (TNumLabelEdit* e : {edtX, edtY, edtWidth, edtHeight, edtRot})
        e->setFixedWidth(std::max(kTransformEditWidth, e->FittingWidth()));
    placeFields();
}

void TFrameOptFreeTransform::placeFields()
{
    // A row: its first field at a, its unit 3 pixels after it, the second caption and field at b
    // and c (by design), its unit after it; a wider first field moves the second one right.
    auto row = [](TNumLabelEdit* first, QLabel* unit1, QLabel* caption2, TNumLabelEdit* second, QLabel* unit2,
                  int32_t y, int32_t b) {
        first->move(34, y);
        unit1->move(34 + first->width() + 3, unit1->y());
        const int32_t a = first->width() - kTransformEditWidth;
        caption2->move(b + a, caption2->y());
        second->move(129 + a, y);
        unit2->move(second->x() + second->width() + 3, unit2->y());
    };
    row(edtX, FUnitX, FLblY, edtY, FUnitY, 21, 115);
    row(edtWidth, FUnitWidth, FLblHeight, edtHeight, FUnitHeight, 22, 103);
    edtRot->move(94, 23);
    FUnitRot->move(edtRot->x() + edtRot->width() + 3, FUnitRot->y());
}

void TFrameOptFreeTransform::moveParentFocus()
{
    if (isVisible()) setFocus();
}

// ---- the ruler ----

TFrameOptRuler::TFrameOptRuler(TRulerOptionValues& values, QWidget* parent) : QWidget(parent), FValues(values)
{
    setObjectName(QStringLiteral("FrameOptRuler"));
    // The frame keeps its size however large the pane that shows it: its rows stay at their places
    // at the top rather than spread over the pane.
    setFixedSize(kRulerFrameWidth, kRulerFrameHeight);
    auto label = [this](const QString& text, const char* name, QRect at, Qt::Alignment align = Qt::AlignLeft) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(align | Qt::AlignVCenter);
        l->setGeometry(at);
        return l;
    };
    // The rotation row: caption, dial, value and unit, the value ending where the opacity's does.
    lblRot = label(Text("角度"), "lblRot", {11, kRotRowTop, 28, kLabelHeight});
    auto* dial = new TPressableTrackbar<TGraphicTrackbar>(this);
    tbrRot = dial;
    tbrRot->setObjectName(QStringLiteral("tbrRot"));
    tbrRot->setOrientation(gtClockWise);
    tbrRot->setGeometry(43, 3, 32, 32);
    tbrRot->OnOutFilter = SnapWithShift;
    lblRotValue = label({}, "lblRotValue", {kValueLeft, kRotRowTop, kValueWidth, kLabelHeight}, Qt::AlignRight);
    lblRotDeg = label(Text("°"), "lblRotDeg", {kUnitLeft, kRotRowTop, 16, kLabelHeight});
    // The opacity row: a captioned bar as wide as the other option frames' bars. Its place follows
    // the ruler's kind (placeOpacityRow).
    auto* bar = new TPressableTrackbar<TLabeledGraphicTrackbar>(this);
    tbrOpacity = bar;
    tbrOpacity->setObjectName(QStringLiteral("tbrOpacity"));
    tbrOpacity->setCaption(Text("不透明度"));
    tbrOpacity->setToolTip(Text("不透明度"));
    lblOpacityValue = label({}, "lblOpacityValue", {}, Qt::AlignRight);
    lblOpacityPercent = label(QStringLiteral("%"), "lblOpacityPercent", {});
    chkLockHeight = new TOptCheckBox(Text("高さを固定"), this);
    chkLockHeight->setObjectName(QStringLiteral("chkLockHeight"));
    chkLockHeight->setGeometry(11, 66, std::max(86, chkLockHeight->sizeHint().width()), 17);
    placeOpacityRow(false);
    edtRot = Edit(this, values.numRot, "%1.1f", "edtRot", nullptr);
    edtOpacity = Edit(this, values.numOpacity, "%1.0f", "edtOpacity", nullptr);
    edtRot->hide();
    edtOpacity->hide();

    using S = TRulerOptionValues;
    tbrRot->OnChange = [this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        FValues.numRot.setPosition(tbrRot->Position());
        FValueUpdate = false;
        showLabels();
    };
    tbrOpacity->OnChange = [this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        FValues.numOpacity.setPosition(tbrOpacity->Position());
        FValueUpdate = false;
        showLabels();
    };
    dial->OnMouseDown = [this] { FValues.RulerTrackBarMouseDown(S::sndRotBar); };
    dial->OnMouseUp = [this] { FValues.RulerTrackBarMouseUp(S::sndRotBar); };
    bar->OnMouseDown = [this] { FValues.RulerTrackBarMouseDown(S::sndOpacityBar); };
    bar->OnMouseUp = [this] { FValues.RulerTrackBarMouseUp(S::sndOpacityBar); };
    QObject::connect(chkLockHeight, &QCheckBox::toggled, this, [this](bool on) {
        if (FValueUpdate) return;
        FValues.lockHeight = on;
        FValues.RulerOptionChange(S::sndLockHeight);
    });
    FRotFollower = std::make_unique<TModelFollower>(values.numRot, [this] { syncBars(); });
    FOpacityFollower = std::make_unique<TModelFollower>(values.numOpacity, [this] { syncBars(); });
    // A press on the background or on a label takes the keyboard to the frame, off the check box.
    MoveFocusOnPress(this, [this] {
        if (isVisible()) setFocus();
    });
    edtRot->OnExit = [this] { FValues.RulerEditEnd(S::sndEdtRot); };
    edtOpacity->OnExit = [this] { FValues.RulerEditEnd(S::sndEdtOpacity); };
    showLabels();
}

void TFrameOptRuler::showLabels()
{
    lblRotValue->setText(QString::fromStdString(FormatNumber("%1.1f", FValues.numRot.Value())));
    lblOpacityValue->setText(QString::number(int(std::trunc(FValues.numOpacity.Value()))));
}

void TFrameOptRuler::syncBars()
{
    if (!FValueUpdate) {
        FValueUpdate = true;
        tbrRot->setPosition(FValues.numRot.Position());
        tbrOpacity->setPosition(FValues.numOpacity.Position());
        FValueUpdate = false;
    }
    showLabels();
}

void TFrameOptRuler::placeOpacityRow(bool inRotationRow)
{
    const int bar = inRotationRow ? kRotRowTop - kOpacityBarAbove : kRotRowTop + kOpacityBarBelow;
    const int text = inRotationRow ? kRotRowTop : kRotRowTop + kOpacityTextBelow;
    // The bar's own minimum width stays 0: its position counts from its left end.
    tbrOpacity->setGeometry(3, bar, 149, 21);
    lblOpacityValue->setGeometry(kValueLeft, text, kValueWidth, kLabelHeight);
    lblOpacityPercent->setGeometry(kUnitLeft, text, 16, kLabelHeight);
}

void TFrameOptRuler::initView()
{
    FValueUpdate = true;
    for (QWidget* w : std::initializer_list<QWidget*>{lblRot, tbrRot, lblRotValue, lblRotDeg})
        w->setVisible(FValues.rotShown);
    for (QWidget* w : std::initializer_list<QWidget*>{tbrOpacity, lblOpacityValue, lblOpacityPercent})
        w->setVisible(FValues.opacityShown);
    placeOpacityRow(!FValues.rotShown);
    chkLockHeight->setVisible(FValues.lockShown);
    chkLockHeight->setChecked(FValues.lockHeight);
    tbrRot->setPosition(FValues.numRot.Position());
    tbrOpacity->setPosition(FValues.numOpacity.Position());
    FValueUpdate = false;
    showLabels();
}

// ---- the window ----

TToolOptionForm::TToolOptionForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ToolOptionForm"));
    setFont(DefaultUIQFont());
    FStack = new QStackedWidget(this);
    FFrameTransform = new TFrameOptFreeTransform(FTransform, FStack);
    FFrameRuler = new TFrameOptRuler(FRuler, FStack);
    FStack->addWidget(FFrameTransform);
    FStack->addWidget(FFrameRuler);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(FStack);
    FTransform.OnEnd = [this] { hideFrames(); };
}

void TToolOptionForm::setShown(eShown s)
{
    FShown = s;
    if (OnShownChange) OnShownChange();
}

void TToolOptionForm::bind(IToolOptionWindow* w)
{
    FTransform.bind(w);
    FRuler.bind(w);
}

void TToolOptionForm::showTransform(int32_t w, int32_t h, float x, float y)
{
    FTransform.initView(w, h, x, y);
    FFrameTransform->fitEdits();
    FFrameTransform->syncDial();
    FStack->setCurrentWidget(FFrameTransform);
    setShown(eShown::transform);
}

void TToolOptionForm::setTransformValues(const IToolOptionWindow* from, float x, float y, float scaleW, float scaleH,
                                         float degrees, int32_t perspective)
{
    if (from != FTransform.window()) return;
    FTransform.setTransDat(x, y);
    FTransform.setTransScale(scaleW, scaleH);
    FTransform.setTransAngle(degrees);
    FTransform.setTransPers(perspective);
    FFrameTransform->syncDial();
}

void TToolOptionForm::showRuler(const TRulerData* r, bool useEditData)
{
    if (!FRuler.initView(r, useEditData)) {
        if (FShown == eShown::ruler) setShown(eShown::none);
        return;
    }
    FFrameRuler->initView();
    FStack->setCurrentWidget(FFrameRuler);
    // A ruler edited live keeps the page as it is.
    if (FShown != eShown::ruler) setShown(eShown::ruler);
}

void TToolOptionForm::hideFrames()
{
    if (FShown != eShown::none) setShown(eShown::none);
}
