/*
 * Builds fixed-layout panels of check boxes, value rows and lists, and links each control to a
 * single callback. A caller fills a panel through its initView, which takes some values as
 * arguments and, for fills and selections, reads the rest from the application profile. When the
 * user changes a control, raise passes on only which control it was, so the receiver has to read
 * the new value from the panel's public members. The profile is only read here, not written. The
 * gradient panel also shows a list of a set it does not own, and has to be shown before its
 * initView takes effect.
 */
#include "palette/ui/tool_option_frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

#include "base/profile.h"
#include "brush/tool_model.h"
#include "controls/ui/frame_focus.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/qt_graphic.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/preset_list_views.h"

TToolOptionFrame::TToolOptionFrame(QWidget* parent) : QWidget(parent)
{
    setFont(DefaultUIQFont());
    setMinimumWidth(210);
    // The unit labels let a press pass on to the frame, so one filter serves them and the background.
    MoveFocusOnPress(this, [this] { moveParentFocus(); });
}

// Virtual, and looked up at the moment of the press, so a frame can choose another focus target.
// Without a parent nothing happens.
void TToolOptionFrame::moveParentFocus()
{
    if (QWidget* p = parentWidget()) p->setFocus();
}

// An unset OnChange is allowed; the change is then dropped.
void TToolOptionFrame::raise(eOptSender s)
{
    if (OnChange) OnChange(s);
}

QCheckBox* TToolOptionFrame::makeCheck(const char* caption, int x, int y, int w, eOptSender s)
{
    auto* c = new TOptCheckBox(QString::fromUtf8(caption), this);
    // At its place by design; a font too wide for its box widens it to the right.
    c->setGeometry(x, y, std::max(w, c->sizeHint().width()), 17);
    // Qt emits clicked for user clicks but not for setChecked, so initView can load the boxes
    // without reporting a change. Connecting toggled instead would send loaded values back as
    // edits.
    QObject::connect(c, &QCheckBox::clicked, this, [this, s] { raise(s); });
    return c;
}

// ---- figure fills ----

TFrameOptFillFigure::TFrameOptFillFigure(QWidget* parent) : TToolOptionFrame(parent)
{
    setObjectName(QStringLiteral("FrameOptFillFigure"));
    FDens = std::make_unique<TOptValueRow>(this, "不透明度", "不透明度", 1.0f, 100.0f, 100.0f, "%1.0f", "%");
    FDens->setTop(5);
    FDens->setNames("tbrDens", "edtDens", "lblDensPercent");
    FDens->OnChange = [this] { raise(eOptSender::density); };
    chkFixRaito = makeCheck("縦横比固定", 11, 33, 86, eOptSender::fixRatio);
    chkCenter = makeCheck("中央から作成", 11, 56, 86, eOptSender::center);
    NameControls({{chkFixRaito, "chkFixRaito"}, {chkCenter, "chkCenter"}});
}

void TFrameOptFillFigure::initView(uint8_t sk, float dens)
{
    // The range test relies on the figure fills being contiguous in the enum, from rectangle to
    // lasso. Any other sub-kind returns before the density or the boxes are touched.
    if (sk < tskFillRectangle || sk > tskFillLasso) return;
    const bool box = sk == tskFillRectangle || sk == tskFillEllipse;
    chkFixRaito->setVisible(box);
    chkCenter->setVisible(box);
    FDens->num.setValue(dens);
    // Loaded even when the boxes are hidden, so they already match the profile when a rectangle or
    // ellipse is chosen next.
    chkFixRaito->setChecked(AppProfile().fillAspectRock);
    chkCenter->setChecked(AppProfile().fillCenter);
}

// ---- seed fill, seed eraser, magic wand ----

TFrameOptSeedFill::TFrameOptSeedFill(QWidget* parent) : TToolOptionFrame(parent)
{
    FColorDiff = std::make_unique<TOptValueRow>(this, "色差の範囲", "色差の範囲", 0.0f, 255.0f, 0.0f, "%1.0f", "");
    setObjectName(QStringLiteral("FrameOptSeedFill"));
    FColorDiff->setTop(5);
    FColorDiff->setNames("tbrColorDiff", "edtColorDiff");
    FColorDiff->OnChange = [this] { raise(eOptSender::colorDiff); };
    FDens = std::make_unique<TOptValueRow>(this, "不透明度", "不透明度", 1.0f, 100.0f, 100.0f, "%1.0f", "%");
    FDens->setTop(25);
    FDens->setNames("tbrDens", "edtDens", "lblDensPercent");
    FDens->OnChange = [this] { raise(eOptSender::density); };
    chkDispImage = makeCheck("表示画像", 11, 48, 70, eOptSender::dispImage);
    chkAntiAlias = makeCheck("アンチエイリアス", 11, 68, 97, eOptSender::antiAlias);
    NameControls({{chkDispImage, "chkDispImage"}, {chkAntiAlias, "chkAntiAlias"}});
}

void TFrameOptSeedFill::initView(uint8_t sk, float dens)
{
    if (sk != tskSeedFill && sk != tskSeedErase && sk != tskMagicWand) return;
    const bool densRow = sk == tskSeedFill;
    FDens->setVisible(densRow);
    // The boxes close the gap left by a hidden density row. For the seed fill the row is at 25, so
    // they go to 48 and 68; for the eraser and wand they hang from the colour row at 5, at 28 and
    // 48.
    chkDispImage->move(11, (densRow ? FDens->top() : FColorDiff->top()) + 23);
    chkAntiAlias->move(11, chkDispImage->y() + 20);
    FDens->num.setValue(dens);
    const CAppProfile& p = AppProfile();
    const bool wand = sk == tskMagicWand;
    // The seed fill and the seed eraser share the fill settings; the wand has its own limit,
    // target and anti-alias values.
    FColorDiff->num.setValue(float(wand ? p.wandLimit : p.fillLimit));
    chkDispImage->setChecked((wand ? p.wandTarget : p.fillTarget) != 0);
    chkAntiAlias->setChecked(wand ? p.wandAntiAlias : p.fillAntiAlias);
}

// ---- selections and layer moves ----

TFrameOptSelect::TFrameOptSelect(QWidget* parent, bool withChecks) : TToolOptionFrame(parent)
{
    // One class serves two panels, told apart by object name and by whether the check boxes exist.
    setObjectName(QString::fromLatin1(withChecks ? "FrameOptSelect" : "FrameOptLayerMove"));
    btnCursorMoveMode = new QPushButton(QString::fromUtf8("カーソルキー移動モードを終了"), this);
    btnCursorMoveMode->setObjectName(QStringLiteral("btnCursorMoveMode"));
    // Across the frame, 3 pixels in from either side, however wide the pane.
    FollowResize(this, [this] { btnCursorMoveMode->setGeometry(3, 3, std::max(0, width() - 6), 22); });
    // The starting size before any resize: 204 is the frame's minimum width of 210 less 3 on
    // either side.
    btnCursorMoveMode->setGeometry(3, 3, 204, 22);
    // Starts disabled, and initView does not change that; whoever holds the frame enables it while
    // there is a move to end.
    btnCursorMoveMode->setEnabled(false);
    QObject::connect(btnCursorMoveMode, &QPushButton::clicked, this, [this] { raise(eOptSender::cursorMoveMode); });
    // From here on the layer-move frame keeps both check box pointers null, so code using them
    // must test first.
    if (!withChecks) return;
    chkFixRaito = makeCheck("縦横比固定", 11, 33, 86, eOptSender::fixRatio);
    chkCenter = makeCheck("中央から作成", 11, 56, 86, eOptSender::center);
    NameControls({{chkFixRaito, "chkFixRaito"}, {chkCenter, "chkCenter"}});
}

void TFrameOptSelect::initView(uint8_t sk)
{
    // The null test makes this a no-op on the layer-move frame, whatever the sub-kind.
    if (!chkFixRaito || sk < tskSelectRectangle || sk > tskSelectKeyMove) return;
    const bool box = sk == tskSelectRectangle || sk == tskSelectEllipse;
    chkFixRaito->setVisible(box);
    chkCenter->setVisible(box);
    chkFixRaito->setChecked(AppProfile().selectAspectRock);
    chkCenter->setChecked(AppProfile().selectCenter);
}

// ---- gradient ----

TFrameOptGradation::TFrameOptGradation(QWidget* parent) : TToolOptionFrame(parent)
{
    FDrpGrad = new TGradientListView(this);
    FDrpGrad->setSupportCommand(lvcSelect | lvcEditDialog);
    FDrpGrad->setListType(lvDropMulti);
    FDrpGrad->setGeometry(3, 3, 203, 46);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setGeometry(0, 50, 209, 97);
    auto* body = new QWidget;
    body->setFont(DefaultUIQFont());
    body->setFixedSize(209, 97);
    cmbGrad = new QComboBox(body);
    cmbGrad->setGeometry(3, 0, 203, 20);
    cmbGrad->addItems({QString::fromUtf8("線形"), QString::fromUtf8("放射系"), QString::fromUtf8("円形")});
    // activated comes only from a user's choice, not from setCurrentIndex, so this needs no FInit
    // test.
    QObject::connect(cmbGrad, &QComboBox::activated, this, [this] { raise(eOptSender::gradType); });
    FBtnReturn = new TkVGlyphButton(body);
    FBtnReturn->setGeometry(3, 26, 24, 24);
    FBtnReturn->setGlyphType(kgGradReturn);
    FBtnReturn->setAllowAllUp(true);
    FBtnReturn->setGroupIndex(1);
    FBtnReturn->setToolTip(QString::fromUtf8("折り返して描画する"));
    // FInit is set while initView loads the controls, which keeps a setDown made there from being
    // reported as a user's change.
    FBtnReturn->OnDown = [this] {
        if (!FInit) raise(eOptSender::gradReturn);
    };
    FBtnInfinit = new TkVGlyphButton(body);
    FBtnInfinit->setGeometry(33, 26, 24, 24);
    FBtnInfinit->setGlyphType(kgGradInfinity);
    FBtnInfinit->setAllowAllUp(true);
    FBtnInfinit->setGroupIndex(2);
    FBtnInfinit->setToolTip(QString::fromUtf8("無限に繰り返す"));
    FBtnInfinit->OnDown = [this] {
        if (!FInit) raise(eOptSender::gradInfinite);
    };
    chkRemind = makeCheck("個別設定", 136, 29, 70, eOptSender::gradRemind);
    // makeCheck creates the box on the frame, so it is moved into the scrolled body. Changing the
    // parent hides a widget in Qt, hence the show that follows; the click connection is
    // unaffected.
    chkRemind->setParent(body);
    chkRemind->show();
    chkRemind->setToolTip(QString::fromUtf8("個別に設定を適用する"));
    FRepeat = std::make_unique<TOptValueRow>(body, "繰り返し", "繰り返し回数", 1.0f, 100.0f, 1.0f, "%1.0f", "");
    FRepeat->setCentre(10.0f);
    FRepeat->setDesignWidth(body->width());
    FRepeat->setTop(52);
    FRepeat->setNames("tbrRepeat", "edtRepeat");
    FRepeat->OnChange = [this] {
        if (!FInit) raise(eOptSender::gradRepeat);
    };
    FDens = std::make_unique<TOptValueRow>(body, "不透明度", "不透明度", 1.0f, 100.0f, 100.0f, "%1.0f", "%");
    FDens->setDesignWidth(body->width());
    FDens->setTop(73);
    FDens->setNames("tbrDens", "edtDens", "lblDensPercent");
    // No FInit test, since initView does not load the density; it arrives through setToolDens.
    FDens->OnChange = [this] { raise(eOptSender::density); };
    // The scroll area takes ownership of body, which was created without a parent.
    ScrollBox1->setWidget(body);
    setObjectName(QStringLiteral("FrameOptGradation"));
    NameControls({{FDrpGrad, "FDrpGrad"}, {ScrollBox1, "ScrollBox1"}, {cmbGrad, "cmbGrad"}, {FBtnReturn, "FBtnReturn"},
                  {FBtnInfinit, "FBtnInfinit"}, {chkRemind, "chkRemind"}});
}

// This runs before the QWidget base deletes the children, so the list still exists here.
TFrameOptGradation::~TFrameOptGradation()
{
    // The set outlives the frame; the list lets go of it first.
    FDrpGrad->Detach();
}

// Keeps the focus on this frame instead of handing it to the parent.
void TFrameOptGradation::moveParentFocus() { setFocus(); }

void TFrameOptGradation::attachGrad(CGradMngr* mngr) { FDrpGrad->Attach(mngr); }

void TFrameOptGradation::resizeEvent(QResizeEvent* e)
{
    TToolOptionFrame::resizeEvent(e);
    // The list keeps the top 50 pixels and the scroll area gets the rest: a height of 147 leaves
    // 97, and one below 50 leaves 0.
    ScrollBox1->setGeometry(0, 50, width(), std::max(0, height() - 50));
    update();
}

void TFrameOptGradation::initView(int32_t type, bool mirrored, bool endless, int32_t repeat, bool enbAttr, bool remind)
{
    // isHidden looks at the frame's own state, so a frame that is merely inside a hidden parent is
    // still filled.
    if (isHidden()) return;
    FInit = true;
    // Out-of-range types go to the nearest entry: -1 selects the first, 5 the last.
    cmbGrad->setCurrentIndex(std::clamp(type, 0, 2));
    if (FBtnReturn->Down() != mirrored) FBtnReturn->setDown(mirrored);
    if (FBtnInfinit->Down() != endless) FBtnInfinit->setDown(endless);
    FRepeat->num.setValue(float(repeat));
    chkRemind->setEnabled(remind);
    // Without remind the box is both disabled and unticked, even when enbAttr is true.
    chkRemind->setChecked(remind && enbAttr);
    FInit = false;
}

// ---- grabber ----

TFrameOptGrabber::TFrameOptGrabber(QWidget* parent) : TToolOptionFrame(parent)
{
    setObjectName(QStringLiteral("FrameOptGrabber"));
    auto* l = new QLabel(QString::fromUtf8("サイズ"), this);
    l->setGeometry(3, 16, 34, 16);
    cmbSize = new QComboBox(this);
    cmbSize->setGeometry(38, 12, 67, 20);
    NameControls({{l, "lblSize"}, {cmbSize, "cmbSize"}});
    cmbSize->addItems({QString::fromUtf8("小"), QString::fromUtf8("中"), QString::fromUtf8("大")});
    // The index is the size kind itself, 0 small to 2 large, so the order of the entries matters;
    // it starts at middle.
    cmbSize->setCurrentIndex(1);
    QObject::connect(cmbSize, &QComboBox::activated, this, [this] { raise(eOptSender::grabberSize); });
}

void TFrameOptGrabber::initView(int32_t index) { cmbSize->setCurrentIndex(std::clamp(index, 0, 2)); }
