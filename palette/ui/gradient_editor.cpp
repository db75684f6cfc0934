/*
 * Builds and runs the dialog that edits gradients: a preset list, a stop editor, the controls for
 * the chosen stop and its joined partner, and the attributes of the whole gradient. Selecting a
 * preset runs ListViewChange, which loads it into the controls. Edits in the controls go through
 * ValueChange, which changes the stops, copies them into the list's alias gradient and redraws the
 * preview, while GradEditChange brings the controls into line with the stops. FValueUpdate is
 * shared by these paths and keeps a value set from code from being taken for a user's edit.
 * ButtonOKClick then stores the alias gradient in the list, and the two functions at the end open
 * the dialog from the application's preset context.
 */
#include "palette/ui/gradient_editor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

#include "base/profile.h"
#include "brush/grad_mngr.h"
#include "controls/appearance.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/gradient_edit.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/preset_previews.h"
#include "controls/ui/qt_graphic.h"
#include "controls/ui/tab_strip.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/split_dialog.h"

namespace {

// The function that supplies the drawing colours lives in a local static, so it is constructed on
// first use and can be set before an editor exists. It stays empty until SetGradientEditorColours
// is called, so callers must test it before calling it.
std::function<std::pair<uint32_t, uint32_t>()>& Colours()
{
    static std::function<std::pair<uint32_t, uint32_t>()> colours;
    return colours;
}

// The channels are taken from the low byte up: 0x332211 passes 0x11, 0x22 and 0x33 in that order.
// The top byte is ignored and the alpha is fixed at 255.
TColorPickerValue PickerOf(uint32_t rgb)
{
    TColorPickerValue v;
    Color32ToPickerValue(MakeColor32(uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 255), v);
    return v;
}

// A small box showing one of the drawing colours: a grey frame, a face-coloured frame inside it,
// the colour within.
class TColourBox : public QWidget {
public:
    // The colour is copied here and has no setter, so a box keeps showing the colour it was built
    // with.
    TColourBox(QWidget* parent, TColor32 colour) : QWidget(parent), FColour(colour) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The order of the fills makes the frames: each one covers the middle of the one before.
        // On the 16 x 16 box that leaves a one-pixel grey border, a one-pixel face border inside
        // it, and 12 x 12 pixels of colour.
        p.fillRect(rect(), ToQColor(SysColor32GrayText));
        p.fillRect(rect().adjusted(1, 1, -1, -1), ToQColor(SysColor32BtnFace));
        p.fillRect(rect().adjusted(2, 2, -2, -2), ToQColor(FColour));
    }

private:
    TColor32 FColour;
};

// Captions in this file are UTF-8 literals, so they are converted explicitly and do not depend on
// a locale.
QString U(const char* s) { return QString::fromUtf8(s); }

// "右の区間を分割": a press of any mouse button opens the split counts under the button; the button
// itself has no click, so neither a key nor a release does anything, and it draws no menu arrow.
class TSplitButton : public QPushButton {
public:
    TSplitButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}
    // Filled in by buildActions once the menu exists; until then a press does nothing. The form is
    // the menu's parent, so the button must not delete it.
    QMenu* PopSplit = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // Accepted before the test, so a press that opens nothing still does not travel on to the
        // parent widget.
        e->accept();
        if (PopSplit == nullptr || !isEnabled()) return;
        // The button could be destroyed while its menu is open. The guarded pointer becomes null
        // in that case, and setDown is then not called on a dead object.
        QPointer<TSplitButton> self(this);
        setDown(true);
        // The local point (0, height()) is the lower left corner, so the menu hangs directly below
        // the button.
        ExecPopupMenu(*PopSplit, mapToGlobal(QPoint(0, height())));
        if (self) setDown(false);
    }
    // QPushButton emits clicked from its own release handler. Swallowing the release here keeps
    // that from happening, and the pressed look is undone by the press handler instead.
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Space and Enter would click it: there is nothing to click.
        if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
            e->key() == Qt::Key_Select)
            e->accept();
        else
            QPushButton::keyPressEvent(e);
    }
    // QAbstractButton completes a Space click on the release, so the release has to be swallowed
    // as well as the press.
    void keyReleaseEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Space) e->accept();
        else QPushButton::keyReleaseEvent(e);
    }
};

// The edit is tied to the manager by address, so the manager must outlive it; here the managers
// are members of the form. The format governs the text shown: "%1.4g" writes 33.3333 as 33.33,
// "%1.0f" writes whole numbers.
TNumEdit* NumEdit(QWidget* parent, TNumMngr& num, const char* format)
{
    auto* e = new TNumEdit(parent);
    e->setFixedWidth(48);
    e->setAlignment(Qt::AlignRight);
    e->setFormatString(format);
    e->setAssociate(&num);
    return e;
}

// The value goes in together with its bounds, then becomes the default too. SetValues takes the
// value before the bounds, unlike this helper.
void Range(TNumMngr& n, float lo, float hi, float v)
{
    n.SetValues(nullptr, v, lo, hi);
    n.setValueDefault(v);
}

}  // namespace

// The function is called once for each editor, while its controls are built, so a later change of
// the drawing colours does not reach an editor already open. Passing an empty function brings back
// black and white.
void SetGradientEditorColours(std::function<std::pair<uint32_t, uint32_t>()> colours)
{
    Colours() = std::move(colours);
}

TFormGradEditor::TFormGradEditor(CGradMngr& mngr, QWidget* parent) : TFormPresetEditor(parent), FGradMngr(mngr)
{
    setObjectName(QStringLiteral("FormGradEditor"));
    setWindowTitle(U("グラデーションエディタ"));
    // The ranges are set before buildControls attaches the change handlers, so these first values
    // cannot reach ValueChange while the controls are still missing.
    Range(NumPosition, 0, 100, 0);
    Range(NumLOpaque, 0, 100, 100);
    Range(NumROpaque, 0, 100, 100);
    Range(NumRepeat, 1, 500, 1);
    // The controls come first because buildActions connects to the buttons and hangs its menus on
    // them. The list comes after both, since loading a gradient writes to the controls.
    buildControls();
    buildActions();

    FGradList = new TGradientListView(this);
    FGradList->setGeometry(BoxListView);
    FGradList->setSupportCommand(lvcSelect | lvcDrag | lvcDrop);
    FGradList->setListType(lvListS);
    FGradList->Attach(&FGradMngr);
    FGradList->OnChange = [this] { ListViewChange(); };
    // The preview has to exist before the selection below, because ListViewChange draws into it.
    FGradPreview = new TGradientPreview(this);
    FGradPreview->setGeometry(BoxPreview);
    // Selecting the current gradient again loads it into the controls.
    FGradList->SelectItem(FGradList->SelectIndex(), true);
    UpdatePathLabel();
}

TFormGradEditor::~TFormGradEditor()
{
    // The flag goes up first, so a change raised during the teardown returns at once. The handlers
    // hold a pointer to this form, and the child widgets are deleted by the QWidget base only
    // after the form's own members, such as the number managers, are gone; hence they are detached
    // here.
    FDestroying = true;
    FGradList->OnChange = nullptr;
    FGradEdit->OnChange = nullptr;
    for (TNumMngr* n : {&NumRepeat, &NumPosition, &NumLOpaque, &NumROpaque}) n->setOnChange(nullptr);
    FTrkLOpaque->OnChange = nullptr;
    FTrkROpaque->OnChange = nullptr;
}

TkVListView* TFormGradEditor::ListView() const { return FGradList; }

void TFormGradEditor::buildControls()
{
    // Without a supplier the pair is a black foreground and a white background.
    const auto [fore, back] = Colours() ? Colours()() : std::pair<uint32_t, uint32_t>{0x000000u, 0xFFFFFFu};
    // The boxes take the same route through a picker value as the stops' own foreground and
    // background below, so both start from the same converted colours.
    const TColor32 foreC = PickerValueToColor32(PickerOf(fore), 255), backC = PickerValueToColor32(PickerOf(back), 255);

    auto* area = new QWidget(this);
    area->setGeometry(BoxEdit);
    auto* v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);

    FGradEdit = new TGradientEdit(area);
    FGradEdit->setFixedHeight(24);
    FGradEdit->Stops().Foreground = PickerOf(fore);
    FGradEdit->Stops().Background = PickerOf(back);
    // vsGradEdit has no case of its own in ValueChange: the stops have already changed, so only
    // the controls, the alias gradient and the preview need to follow.
    FGradEdit->OnChange = [this] { ValueChange(vsGradEdit); };
    v->addWidget(FGradEdit);

    auto* general = new QGroupBox(U("一般"), area);
    auto* g = new QGridLayout(general);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(2);
    FStaticName = new QLabel(U("名前(&N)"), general);
    EdtName = new QLineEdit(general);
    EdtName->setMaxLength(100);
    FStaticName->setBuddy(EdtName);
    // textEdited, like activated and clicked below, is emitted for the user's actions and not for
    // setText, setCurrentIndex or setChecked. Loading a gradient can therefore set these controls
    // without starting an edit.
    QObject::connect(EdtName, &QLineEdit::textEdited, this, [this] { ValueChange(vsName); });
    g->addWidget(FStaticName, 0, 0);
    g->addWidget(EdtName, 0, 1, 1, 6);
    auto* staticType = new QLabel(U("種類(&S)"), general);
    CmbType = new QComboBox(general);
    CmbType->addItems({U("線形"), U("放射形"), U("円形")});
    staticType->setBuddy(CmbType);
    QObject::connect(CmbType, &QComboBox::activated, this, [this] { ValueChange(vsType); });
    g->addWidget(staticType, 1, 0);
    g->addWidget(CmbType, 1, 1);
    auto* staticRepeat = new QLabel(U("回数(&E)"), general);
    EdtRepeat = NumEdit(general, NumRepeat, "%1.4g");
    staticRepeat->setBuddy(EdtRepeat);
    // Number managers have no separate signal for the user's input here, so it is FValueUpdate
    // that separates loading from editing.
    NumRepeat.setOnChange([this] { ValueChange(vsRepeat); });
    g->addWidget(staticRepeat, 1, 2);
    g->addWidget(EdtRepeat, 1, 3);
    g->addWidget(new QLabel(U("回"), general), 1, 4);
    ChkInfinity = new QCheckBox(U("無限(&I)"), general);
    ChkAround = new QCheckBox(U("往復(&T)"), general);
    ChkUnique = new QCheckBox(U("固有設定(&Q)"), general);
    QObject::connect(ChkInfinity, &QCheckBox::clicked, this, [this] { ValueChange(vsInfinity); });
    QObject::connect(ChkAround, &QCheckBox::clicked, this, [this] { ValueChange(vsAround); });
    QObject::connect(ChkUnique, &QCheckBox::clicked, this, [this] { ValueChange(vsUnique); });
    auto* checks = new QHBoxLayout;
    checks->addWidget(ChkInfinity);
    checks->addWidget(ChkAround);
    checks->addWidget(ChkUnique);
    checks->addStretch();
    // The whole gradient's commands sit with its name and shape.
    BtnFlip = new QPushButton(U("位置を反転(&H)"), general);
    BtnSplit = new TSplitButton(U("右の区間を分割"), general);
    g->addWidget(BtnFlip, 1, 6);
    checks->addWidget(BtnSplit);
    g->addLayout(checks, 2, 0, 1, 7);
    g->setColumnStretch(5, 1);
    v->addWidget(general);

    // One stop's colour source, colour cell, drawing-colour boxes and opacity, row by row.
    struct SStopRows {
        // Plain pointers handed back to the caller; the group box is the parent of the widgets and
        // owns them.
        QRadioButton *fixed, *fore, *back;
        TPickerColorCell* cell;
        QLabel* opaqueLabel;
        TNumEdit* opaque;
        QLabel* unit;
        TGraphicTrackbar* track;
        QWidget *foreBox, *backBox;
    };
    // The new row is added to the given layout, which owns it; the returned pointer is only for
    // filling it.
    const auto row = [](QVBoxLayout* l) {
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        l->addLayout(h);
        return h;
    };
    // Builds the same set of rows for either group. Radio buttons with the same parent exclude one
    // another, so making the box their parent gives each group its own independent choice of
    // fixed, foreground or background colour.
    const auto stopRows = [&](QGroupBox* box, QVBoxLayout* l, TNumMngr& num, const char* fixed, const char* foreCap,
                              const char* backCap, const char* opaqueCap) {
        SStopRows r{};
        QHBoxLayout* h = row(l);
        r.fixed = new QRadioButton(U(fixed), box);
        r.fixed->setChecked(true);
        r.cell = new TPickerColorCell(box);
        r.cell->setFixedSize(40, 20);
        r.cell->CallPickerDialog = true;
        r.cell->setDrawInitialColor(false);
        h->addWidget(r.fixed);
        h->addWidget(r.cell);
        h->addStretch();
        h = row(l);
        r.fore = new QRadioButton(U(foreCap), box);
        r.back = new QRadioButton(U(backCap), box);
        r.foreBox = new TColourBox(box, foreC);
        r.backBox = new TColourBox(box, backC);
        h->addWidget(r.fore);
        h->addWidget(r.foreBox);
        h->addStretch();
        h = row(l);
        h->addWidget(r.back);
        h->addWidget(r.backBox);
        h->addStretch();
        h = row(l);
        r.opaqueLabel = new QLabel(U(opaqueCap), box);
        r.opaque = NumEdit(box, num, "%1.0f");
        r.opaqueLabel->setBuddy(r.opaque);
        r.unit = new QLabel(QStringLiteral("%"), box);
        h->addWidget(r.opaqueLabel);
        h->addWidget(r.opaque);
        h->addWidget(r.unit);
        h->addStretch();
        r.track = new TGraphicTrackbar(box);
        r.track->setFixedHeight(12);
        l->addWidget(r.track);
        return r;
    };
    // Returns the box with the layout already installed on it, so the caller can store the box in
    // a member and fill the layout through a local.
    const auto group = [&](const char* title) {
        auto* box = new QGroupBox(U(title), area);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(6, 2, 6, 4);
        l->setSpacing(2);
        return std::pair<QGroupBox*, QVBoxLayout*>{box, l};
    };

    auto* pair = new QHBoxLayout;
    pair->setSpacing(4);
    QVBoxLayout* lc;
    std::tie(GrpControl, lc) = group("制御点");
    QHBoxLayout* h = row(lc);
    FStaticPosition = new QLabel(U("位置(&P)"), GrpControl);
    EdtPosition = NumEdit(GrpControl, NumPosition, "%1.4g");
    FStaticPosition->setBuddy(EdtPosition);
    FUnitPosition = new QLabel(QStringLiteral("%"), GrpControl);
    DropPosition = new TDropDownMenu(GrpControl);
    DropPosition->setFixedSize(16, 20);
    h->addWidget(FStaticPosition);
    h->addWidget(EdtPosition);
    h->addWidget(FUnitPosition);
    h->addStretch();
    h->addWidget(DropPosition);
    const SStopRows left = stopRows(GrpControl, lc, NumLOpaque, "固定色(&F)", "前景色(&O)", "背景色(&B)", "不透明度(&T)");
    RadLFixed = left.fixed;
    RadLFore = left.fore;
    RadLBack = left.back;
    FColorCellL = left.cell;
    FStaticLOpaque = left.opaqueLabel;
    EdtLOpaque = left.opaque;
    FUnitLOpaque = left.unit;
    FTrkLOpaque = left.track;
    FBoxFore1 = left.foreBox;
    FBoxBack1 = left.backBox;
    BtnCenter = new QPushButton(U("区間の中央に移動(&M)"), GrpControl);
    lc->addWidget(BtnCenter);
    h = row(lc);
    BtnUnionL = new QPushButton(U("左と結合(&L)"), GrpControl);
    BtnUnionR = new QPushButton(U("右と結合(&R)"), GrpControl);
    h->addWidget(BtnUnionL);
    h->addWidget(BtnUnionR);
    pair->addWidget(GrpControl);

    QVBoxLayout* lr;
    std::tie(GrpRColor, lr) = group("結合点");
    h = row(lr);
    DropColor = new TDropDownMenu(GrpRColor);
    DropColor->setFixedSize(16, 20);
    h->addStretch();
    h->addWidget(DropColor);
    const SStopRows right = stopRows(GrpRColor, lr, NumROpaque, "固定色(&X)", "前景色(&G)", "背景色(&K)", "不透明度(&Y)");
    RadRFixed = right.fixed;
    RadRFore = right.fore;
    RadRBack = right.back;
    FColorCellR = right.cell;
    FStaticROpaque = right.opaqueLabel;
    EdtROpaque = right.opaque;
    FUnitROpaque = right.unit;
    FTrkROpaque = right.track;
    // Matches the 100 % that NumROpaque starts with. It is set before the handler is attached
    // further down, because ValueChange uses the list, which is not created until buildControls
    // has returned.
    FTrkROpaque->setPosition(1.0f);
    FBoxFore2 = right.foreBox;
    FBoxBack2 = right.backBox;
    BtnDisunion = new QPushButton(U("結合解除(&D)"), GrpRColor);
    lr->addWidget(BtnDisunion);
    lr->addStretch();
    pair->addWidget(GrpRColor);
    v->addLayout(pair);
    v->addStretch();

    // The radio buttons report clicked rather than toggled. One choice unchecks another button,
    // and toggled would then call ValueChange twice, once for the button that lost its mark.
    QObject::connect(RadLFixed, &QRadioButton::clicked, this, [this] { ValueChange(vsRadLFixed); });
    QObject::connect(RadLFore, &QRadioButton::clicked, this, [this] { ValueChange(vsRadLFore); });
    QObject::connect(RadLBack, &QRadioButton::clicked, this, [this] { ValueChange(vsRadLBack); });
    QObject::connect(RadRFixed, &QRadioButton::clicked, this, [this] { ValueChange(vsRadRFixed); });
    QObject::connect(RadRFore, &QRadioButton::clicked, this, [this] { ValueChange(vsRadRFore); });
    QObject::connect(RadRBack, &QRadioButton::clicked, this, [this] { ValueChange(vsRadRBack); });
    FColorCellL->OnChange = [this] { ValueChange(vsColorL); };
    FColorCellR->OnChange = [this] { ValueChange(vsColorR); };
    NumPosition.setOnChange([this] { ValueChange(vsPosition); });
    NumLOpaque.setOnChange([this] { ValueChange(vsNumLOpaque); });
    NumROpaque.setOnChange([this] { ValueChange(vsNumROpaque); });
    FTrkLOpaque->OnChange = [this] { ValueChange(vsTrkLOpaque); };
    FTrkROpaque->OnChange = [this] { ValueChange(vsTrkROpaque); };
    // This command and the next work on the stops directly and call nothing else here, so the
    // refresh of the controls depends on the stop editor raising its OnChange.
    QObject::connect(BtnCenter, &QPushButton::clicked, this, [this] { FGradEdit->Stops().MoveCenter(-1); });
    QObject::connect(BtnFlip, &QPushButton::clicked, this, [this] { FGradEdit->Stops().FlipPosition(); });
}

void TFormGradEditor::buildActions()
{
    // The form is both the parent of the action and the context of the connection, so the action
    // and its handler end with the form.
    const auto act = [this](const QString& caption, auto fn) {
        auto* a = new QAction(caption, this);
        QObject::connect(a, &QAction::triggered, this, fn);
        return a;
    };
    PopSplit = new QMenu(this);
    for (int n = 2; n <= 10; ++n) {
        // ActSplit is indexed by the number of parts, 2 to 10, and slot 1 stays unused. Nine or
        // fewer get their own digit as access key, while ten is written "1&0" and answers to 0.
        ActSplit[n] = act(n < 10 ? QStringLiteral("&%1").arg(n) : QStringLiteral("1&0"), [this, n] { ActSplitExecute(n); });
        PopSplit->addAction(ActSplit[n]);
    }
    PopSplit->addSeparator();
    // Slot 0 is the custom count: the zero makes ActSplitExecute ask for a number.
    ActSplit[0] = act(U("カスタム(&C)..."), [this] { ActSplitExecute(0); });
    PopSplit->addAction(ActSplit[0]);
    // The cast holds because buildControls creates BtnSplit as a TSplitButton; another class there
    // would make it invalid.
    static_cast<TSplitButton*>(BtnSplit)->PopSplit = PopSplit;

    ActUnionL = act(U("左と結合(&L)"), [this] { ActUnionLExecute(); });
    ActUnionR = act(U("右と結合(&R)"), [this] { ActUnionRExecute(); });
    ActDisunion = act(U("結合解除(&D)"), [this] { ActDisunionExecute(); });
    // The buttons run the commands themselves: the actions' enabled state is brought up to date
    // only as a menu opens, while the buttons follow every change of the stops.
    QObject::connect(BtnUnionL, &QPushButton::clicked, this, [this] { ActUnionLExecute(); });
    QObject::connect(BtnUnionR, &QPushButton::clicked, this, [this] { ActUnionRExecute(); });
    QObject::connect(BtnDisunion, &QPushButton::clicked, this, [this] { ActDisunionExecute(); });

    // The suffix says which colour is replaced: the 1 actions serve the control point's menu and
    // the 2 actions the join's menu. The captions repeat because the two sets appear in separate
    // menus.
    ActCopyL1 = act(U("左の色をコピー(&L)"), [this] { ActCopyExecute(cpL1, false); });
    ActCopyR1 = act(U("右の色をコピー(&R)"), [this] { ActCopyExecute(cpR1, false); });
    ActExchangeL1 = act(U("左の色と入れ替え(&E)"), [this] { ActCopyExecute(cpL1, true); });
    ActExchangeR1 = act(U("右の色と入れ替え(&I)"), [this] { ActCopyExecute(cpR1, true); });
    ActCopyL2 = act(U("左の色をコピー(&L)"), [this] { ActCopyExecute(cpL2, false); });
    ActCopyR2 = act(U("右の色をコピー(&R)"), [this] { ActCopyExecute(cpR2, false); });
    ActExchangeL2 = act(U("左の色と入れ替え(&E)"), [this] { ActCopyExecute(cpL2, true); });
    ActExchangeR2 = act(U("右の色と入れ替え(&I)"), [this] { ActCopyExecute(cpR2, true); });
    PopPosition = new QMenu(this);
    PopPosition->addActions({ActCopyL1, ActCopyR1});
    PopPosition->addSeparator();
    PopPosition->addActions({ActExchangeL1, ActExchangeR1});
    DropPosition->PopupMenu = PopPosition;
    PopColor = new QMenu(this);
    PopColor->addActions({ActCopyL2, ActCopyR2});
    PopColor->addSeparator();
    PopColor->addActions({ActExchangeL2, ActExchangeR2});
    DropColor->PopupMenu = PopColor;
    for (QMenu* m : {PopSplit, PopPosition, PopColor}) QObject::connect(m, &QMenu::aboutToShow, this, [this] { updateActions(); });
}

void TFormGradEditor::updateActions()
{
    const TGradientStops& s = FGradEdit->Stops();
    const int32_t sel = s.SelectIndex();
    for (int n = 2; n <= 10; ++n) ActSplit[n]->setEnabled(s.CanSplit(sel, n));
    // The custom entry needs room for the smallest split, into two parts; the dialog sets the
    // upper limit.
    ActSplit[0]->setEnabled(s.CanSplit(sel, 2));
    ActUnionL->setEnabled(s.CanUnionLeft(sel));
    ActUnionR->setEnabled(s.CanUnionRight(sel));
    ActDisunion->setEnabled(s.GetUnion(sel) != geuNone);
    // The selected index is tested as well as its neighbour: with an index of -1, sel + 1 would be
    // 0 and could pass on its own.
    const bool left = s.IsValidIndex(sel) && s.IsValidIndex(sel - 1);
    const bool right = s.IsValidIndex(sel) && s.IsValidIndex(sel + 1);
    for (QAction* a : {ActCopyL1, ActCopyL2, ActExchangeL1}) a->setEnabled(left);
    for (QAction* a : {ActCopyR1, ActCopyR2, ActExchangeR1}) a->setEnabled(right);
}

void TFormGradEditor::BeforeShowModal()
{
    // The stored number is checked against the range before it is cast to a view type, and then
    // against the types this list supports. If either test fails, the type set in the constructor
    // stays.
    const int32_t t = AppProfile().EdtGradListType;
    if (t >= 0 && t < kListViewTypeCount && (FGradList->SupportType() & LvTypeBit(TListViewType(t))))
        FGradList->setListType(TListViewType(t));
}

void TFormGradEditor::AfterShowModal() { AppProfile().EdtGradListType = FGradList->ListType(); }

SGradAttr TFormGradEditor::GetAttrFromControls() const
{
    SGradAttr a;
    a.enbAttr = ChkUnique->isChecked();
    // A combo box with no current item reports -1, which is raised to 0, the first type.
    a.gradType = eGradType(std::max(0, CmbType->currentIndex()));
    a.gradMap = ChkAround->isChecked() ? gmReturn : gmNormal;
    a.gradRep = ChkInfinity->isChecked() ? grEndless : grTimes;
    // Rounds to the nearest whole count, so 2.4 gives 2 and 2.5 gives 3. The count is kept even
    // when the repetition is endless, so clearing that box brings it back.
    a.gradRepCnt = int32_t(std::floor(NumRepeat.Value() + 0.5f));
    return a;
}

// The caller must hold FValueUpdate, since setting NumRepeat can reach ValueChange. A type outside
// the known ones is shown as the first entry instead of leaving the box blank.
void TFormGradEditor::SetAttrToControls(const SGradAttr& a)
{
    ChkUnique->setChecked(a.enbAttr);
    CmbType->setCurrentIndex(a.gradType < gtMaxNum ? a.gradType : 0);
    ChkAround->setChecked(a.gradMap == gmReturn);
    ChkInfinity->setChecked(a.gradRep == grEndless);
    NumRepeat.setValue(float(a.gradRepCnt));
}

// Reads the list's alias, not the controls, so after an edit the alias must be updated before this
// is called.
void TFormGradEditor::refreshPreview()
{
    FGradPreview->SetGradient(FGradList->AliasRef(), FGradList->AliasAttr());
}

void TFormGradEditor::ListViewChange()
{
    // Inside an edit of this window the controls already show what the list now holds.
    if (FDestroying || FValueUpdate) return;
    CGradObj* w = FGradList->AliasRef();
    BtnFlip->setEnabled(w != nullptr);
    FStaticName->setEnabled(w != nullptr);
    EdtName->setEnabled(w != nullptr);
    if (w == nullptr) return;
    refreshPreview();
    FValueUpdate = true;
    // The editor is loaded from a packed copy that lives just for this block, so the gradient
    // itself is not altered by loading. If no copy can be made, the controls keep their former
    // contents.
    if (std::unique_ptr<CColorSlotGroup> packed = w->getColorSlotGroup().makePacked()) {
        EdtName->setText(QString::fromStdString(packed->getName()));
        FGradEdit->setColorSlotGroup(*packed);
        SetAttrToControls(w->getGradAttr());
        // Called directly, because while FValueUpdate is set the stop editor's own change report
        // is turned away by ValueChange.
        GradEditChange();
    }
    FValueUpdate = false;
    // What was just loaded equals what the list holds, so there is nothing to apply yet.
    setApplyEnabled(false);
    UpdatePathLabel();
}

namespace {

// Opacity is a fraction in the stops and on the trackbar but a percentage in the number: 0.25 puts
// the bar at 0.25 and the number at 25. A type that is neither foreground nor background checks
// the fixed button. Call it with FValueUpdate set and a valid index.
void ShowStop(const TGradientStops& s, int32_t i, QRadioButton* fixed, QRadioButton* fore, QRadioButton* back,
              TNumMngr& opaque, TGraphicTrackbar* track, TPickerColorCell* cell)
{
    opaque.setValue(s.GetOpaque(i) * 100.0f);
    track->setPosition(s.GetOpaque(i));
    const TGradientEditPosType t = s.GetType(i);
    (t == gepForeground ? fore : t == gepBackground ? back : fixed)->setChecked(true);
    cell->setSelectColor(s.GetColor(i));
}

}  // namespace

void TFormGradEditor::GradEditChange()
{
    if (FDestroying) return;
    // The former state is kept and put back, not simply cleared: ListViewChange and ValueChange
    // call this with the flag already set and still rely on it afterwards.
    const bool held = FValueUpdate;
    FValueUpdate = true;
    const TGradientStops& s = FGradEdit->Stops();
    const int32_t sel = s.SelectIndex();
    int32_t i = sel;
    TGradientEditUnion u = s.GetUnion(i);
    // A joined pair is shown from its left stop whichever half is selected. If stops 1 and 2 are
    // joined and 2 is selected, its union is geuLeft, so i becomes 1 and u becomes geuRight; the
    // left group then shows stop 1 and the right group stop 2.
    if (u == geuLeft) {
        --i;
        u = s.GetUnion(i);
    }
    const bool valid = s.IsValidIndex(i);
    // The first and last stops cannot be repositioned from these controls, although their colour
    // and opacity can still be edited.
    const bool end = sel == 0 || sel == s.Count() - 1;
    for (QWidget* w : std::initializer_list<QWidget*>{FStaticPosition, EdtPosition, FUnitPosition, BtnCenter})
        w->setEnabled(valid && !end);
    for (QWidget* w : std::initializer_list<QWidget*>{RadLFixed, RadLFore, RadLBack, FStaticLOpaque, EdtLOpaque,
                                                      FTrkLOpaque, FUnitLOpaque})
        w->setEnabled(valid);
    BtnUnionL->setEnabled(s.CanUnionLeft(i));
    BtnUnionR->setEnabled(s.CanUnionRight(i));
    if (valid) {
        const float p = s.GetPosition(i) * 100.0f;
        if (s.CanMove(i)) {
            float lo, hi;
            // The limits are fractions and are scaled like the position: a range of 0.2 to 0.6
            // lets the number run from 20 to 60.
            s.GetRange(lo, hi, i);
            NumPosition.SetValues(nullptr, p, lo * 100.0f, hi * 100.0f);
        } else {
            // Both bounds are set to the position itself, which leaves an immovable stop's number
            // no room to change.
            NumPosition.SetValues(nullptr, p, p, p);
        }
        ShowStop(s, i, RadLFixed, RadLFore, RadLBack, NumLOpaque, FTrkLOpaque, FColorCellL);
    }
    // Must follow ShowStop, which sets the radio button tested here. A drawing colour is not
    // chosen in the cell, so the cell is disabled for it.
    FColorCellL->setEnabled(valid && RadLFixed->isChecked());
    const bool join = valid && u == geuRight;
    for (QWidget* w : std::initializer_list<QWidget*>{DropColor, RadRFixed, RadRFore, RadRBack, FStaticROpaque,
                                                      EdtROpaque, FTrkROpaque, FUnitROpaque, BtnDisunion})
        w->setEnabled(join);
    // Without a join the right group is only disabled; its controls keep the last values shown.
    if (join) ShowStop(s, i + 1, RadRFixed, RadRFore, RadRBack, NumROpaque, FTrkROpaque, FColorCellR);
    FColorCellR->setEnabled(join && RadRFixed->isChecked());
    FValueUpdate = held;
}

void TFormGradEditor::ValueChange(eSender sender)
{
    // Keeps the method from being entered again: moving the trackbar below sets the number and the
    // number sets the trackbar, and each reports its change here.
    if (FValueUpdate || FDestroying) return;
    FValueUpdate = true;
    TGradientStops& s = FGradEdit->Stops();
    const int32_t r = s.SelectIndex();
    bool apply = true;
    // Maps the number's range onto the trackbar's 0 to 1: 40 in 0 to 100 gives 0.4. It needs
    // bounds that differ, so it does not suit NumPosition, whose bounds GradEditChange may make
    // equal.
    const auto opaqueFromNum = [](TNumMngr& n) { return (n.Value() - n.ValueMin()) / (n.ValueMax() - n.ValueMin()); };
    switch (sender) {
        case vsPosition: s.SetPosition(NumPosition.Value() / 100.0f, r); break;
        case vsColorL: s.SetColor(FColorCellL->SelectColor(), r); break;
        case vsRadLFixed:
            FColorCellL->setEnabled(true);
            s.SetType(gepCustom, r);
            // The cell's colour is written along with the type, so the stop takes the colour the
            // cell shows when it returns to a fixed one.
            s.SetColor(FColorCellL->SelectColor(), r);
            break;
        case vsRadLFore:
        case vsRadLBack:
            FColorCellL->setEnabled(false);
            s.SetType(sender == vsRadLFore ? gepForeground : gepBackground, r);
            break;
        case vsNumLOpaque:
            FTrkLOpaque->setPosition(opaqueFromNum(NumLOpaque));
            s.SetOpaque(NumLOpaque.Value() / 100.0f, r);
            break;
        case vsTrkLOpaque:
            // The reverse of opaqueFromNum: a bar at 0.4 sets the number to 0 + 0.4 * 100 = 40.
            NumLOpaque.setValue(NumLOpaque.ValueMin() + FTrkLOpaque->Position() * (NumLOpaque.ValueMax() - NumLOpaque.ValueMin()));
            s.SetOpaque(FTrkLOpaque->Position(), r);
            break;
        case vsColorR: s.SetColor(FColorCellR->SelectColor(), r + 1); break;
        case vsRadRFixed:
            FColorCellR->setEnabled(true);
            s.SetType(gepCustom, r + 1);
            s.SetColor(FColorCellR->SelectColor(), r + 1);
            break;
        case vsRadRFore:
        case vsRadRBack:
            FColorCellR->setEnabled(false);
            s.SetType(sender == vsRadRFore ? gepForeground : gepBackground, r + 1);
            break;
        case vsNumROpaque:
            FTrkROpaque->setPosition(opaqueFromNum(NumROpaque));
            s.SetOpaque(NumROpaque.Value() / 100.0f, r + 1);
            break;
        case vsTrkROpaque:
            NumROpaque.setValue(NumROpaque.ValueMin() + FTrkROpaque->Position() * (NumROpaque.ValueMax() - NumROpaque.ValueMin()));
            s.SetOpaque(FTrkROpaque->Position(), r + 1);
            break;
        case vsType:
        case vsAround:
        case vsRepeat:
        case vsInfinity:
        case vsUnique: {
            const SGradAttr a = GetAttrFromControls();
            // Shared attributes take effect in the manager straight away, so changing them leaves
            // nothing to apply. Attributes of the gradient's own must be applied, and so must a
            // click on the switch itself, even when it turns them off.
            apply = sender == vsUnique || a.enbAttr;
            // Own attributes stay with the gradient; shared ones become the set's at once.
            FGradList->setAliasAttr(a);
            if (!a.enbAttr) FGradMngr.SetCommonAttr(a);
            break;
        }
        // Edits of the name and changes made in the stop editor end up here. They need no change
        // to the stops, and the shared steps below pick them up.
        default: break;
    }
    GradEditChange();
    if (apply) setApplyEnabled(true);
    // The name and the stops are copied into the alias after every accepted change, whichever
    // control sent it. This has to come before refreshPreview, which draws from the alias.
    if (CGradObj* w = FGradList->AliasRef()) {
        CColorSlotGroup& g = w->getColorSlotGroup();
        g.setName(EdtName->text().toStdString());
        FGradEdit->GetColorSlotGroup(g);
    }
    refreshPreview();
    // Cleared outright, since the guard at the top means the method was entered with the flag
    // down.
    FValueUpdate = false;
}

void TFormGradEditor::ActSplitExecute(int n)
{
    TGradientStops& s = FGradEdit->Stops();
    int32_t count = n;
    // Only the custom command asks for a count, with the free slots, Capacity less Count, as the
    // limit; when the dialog returns false the stops stay as they are. Fixed counts go straight to
    // Split, their menu entries having been enabled through CanSplit.
    if (n == 0 && !ExecuteSplitDialog(count, s.Capacity - s.Count(), this)) return;
    s.Split(s.SelectIndex(), count);
}

void TFormGradEditor::ActUnionLExecute() { FGradEdit->Stops().UnionLeft(-1); }
void TFormGradEditor::ActUnionRExecute() { FGradEdit->Stops().UnionRight(-1); }

void TFormGradEditor::ActDisunionExecute()
{
    TGradientStops& s = FGradEdit->Stops();
    // Read before the join is undone, so the new selection is counted from the old index: 2
    // becomes 3.
    const int32_t sel = s.SelectIndex();
    s.DisUnion(sel);
    s.setSelectIndex(sel + 1);
}

void TFormGradEditor::ActCopyExecute(eCopy which, bool exchange)
{
    TGradientStops& s = FGradEdit->Stops();
    const int32_t sel = s.SelectIndex();
    const TGradientEditUnion u = s.GetUnion(sel);
    // d is the left stop of a joined pair, or the selected stop when it has no left partner. With
    // stops 1 and 2 joined and 1 selected, d is 1: cpL1 takes 0 into 1, cpR1 takes 3 into 1,
    // skipping the partner, cpL2 takes 0 into 2, and cpR2 takes 3 into 2.
    const int32_t d = u == geuLeft ? sel - 1 : sel;
    int32_t dst = d, src = d - 1;
    switch (which) {
        case cpL1: break;
        case cpR1: src = u == geuRight ? d + 2 : d + 1; break;
        case cpL2: dst = d + 1; break;
        case cpR2:
            dst = d + 1;
            src = d + 2;
            break;
    }
    if (exchange) s.ExchangeColor(dst, src);
    else s.CopyColor(dst, src);
}

void TFormGradEditor::ButtonOKClick()
{
    if (FDestroying) return;
    // The base class's handling runs first; then the alias is written over the selected list item,
    // which is the point where the edits enter the list. The manager is marked as modified even if
    // there was no alias to store.
    TFormPresetEditor::ButtonOKClick();
    if (CGradObj* w = FGradList->AliasRef()) FGradList->SetItem(FGradList->SelectIndex(), *w);
    FGradList->UpdateDisplayPosition(true);
    setApplyEnabled(false);
    FGradMngr.setModified(true);
    UpdatePathLabel();
}

// ---------------------------------------------------------------- entry points

bool EditGradientItem()
{
    const SPresetEditorContext* ctx = PresetEditorContext();
    // A missing context gives the same false as a dialog that was not confirmed, so callers cannot
    // tell the two apart.
    if (ctx == nullptr || ctx->presets == nullptr) return false;
    // The editor keeps a reference to the manager, which must therefore stay alive until ShowModal
    // returns.
    TFormGradEditor editor(ctx->presets->GradMngr());
    return editor.ShowModal() == kModalOk;
}

bool CreateGradientItem(TGradientListView* list)
{
    if (list == nullptr) return false;
    const bool made = list->DuplicateItem(list, list->ItemCount(), list->SelectIndex(), true);
    if (!made) return false;
    // The editor's result is deliberately not returned: true means that the copy was made. Closing
    // the editor without OK does not remove the copy here.
    EditGradientItem();
    return made;
}
