/*
 * Builds the colour-picking window and keeps its widgets in step with one CColorRangeDialogModel,
 * which holds the picks, the tolerance and the preview picture. Mouse presses, lists, radio
 * buttons and the trackbar write to the model, and Sync then copies the model's state back into
 * the widgets, with FSyncing set so that those writes do not return as user input. A timer lets
 * the model redraw after a tolerance change, and an application-wide event filter passes it Shift
 * and Ctrl. ShowColorRangeDialog runs the window modally and hands out the result only on OK.
 */
#include "aids/ui/color_range_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "base/warning.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/modal_record.h"
#include "controls/ui/num_edits.h"
#include "filters/ui/filter_widgets.h"

namespace {

QString Jp(const char* s) { return QString::fromUtf8(s); }

// The designed client and places: the layer preview at the left, the selection preview beside it
// below its display list, the buttons at the right edge.
constexpr int kClientW = 536, kClientH = 325, kMargin = 8;
constexpr int kLeft = 16, kTop = 8, kSelX = 224, kSelY = 36;
constexpr int kButtonW = 88;

// The selection preview: the model's picture centred in the 192 x 192 area.
class TSelectionPreview : public QWidget {
public:
    TSelectionPreview(CColorRangeDialogModel& m, QWidget* parent) : QWidget(parent), FModel(m)
    {
        setObjectName(QStringLiteral("_PreviewS"));
        setFixedSize(kColorRangePreviewSide, kColorRangePreviewSide);
        setMouseTracking(true);
    }
    std::function<void()> OnPick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The picture fills the square only when the source is square, so the bands beside it need
        // the window colour.
        p.fillRect(rect(), palette().window());
        const TMTC& img = FModel.PreviewImage();
        if (!img.isEnable()) return;
        // QImage wraps the model's pixels without copying them, in rows of Width() * 4 bytes, so
        // it must not be kept beyond this paint. Format_RGB32 ignores the top byte.
        const QImage q(reinterpret_cast<const uchar*>(img.pixelAt(0, 0)), img.Width(), img.Height(), img.Width() * 4,
                       QImage::Format_RGB32);
        const sBox& b = FModel.PreviewBox();
        p.drawImage(b.x, b.y, q);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) return;
        const QPoint at = e->position().toPoint();
        // The widget is exactly the model's square, so its coordinates go in unchanged. A press on
        // the bands is refused and never reaches OnPick.
        if (FModel.PickInPreview(at.x(), at.y()) && OnPick) OnPick();
    }

private:
    CColorRangeDialogModel& FModel;
};

class TColorSwatch : public QWidget {
public:
    TColorSwatch(CColorRangeDialogModel& m, QWidget* parent) : QWidget(parent), FModel(m)
    {
        setObjectName(QStringLiteral("_PreviewC"));
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        const uint32_t c = FModel.CurColor();
        // The alpha is dropped. The inset of 1 leaves an 18 x 18 field inside a black frame; with
        // no pick the colour is 0 and the field is black too.
        p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)));
    }

private:
    CColorRangeDialogModel& FModel;
};

}  // namespace

TFormColorMask::TFormColorMask(QWidget* parent) : TDialogBaseForm(parent)
{
    setObjectName(QStringLiteral("FormColorMask"));
    setWindowTitle(Jp("色域選択"));
    ButtonOK()->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel()->setObjectName(QStringLiteral("ButtonCancel"));

    // The layer preview at the left, 192 x 244 at 16, 8, its target list above its picture.
    auto* top = new QWidget(this);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    auto* label2 = new QLabel(Jp("対象(&T)"), top);
    label2->setObjectName(QStringLiteral("Label2"));
    FTarget = new QComboBox(top);
    FTarget->setObjectName(QStringLiteral("ComboBox1"));
    FTarget->addItems({Jp("アクティブレイヤ"), Jp("表示画像")});
    label2->setBuddy(FTarget);
    topRow->addWidget(label2);
    topRow->addWidget(FTarget, 1);
    FLayer = new TFilterPreviewFrame(FModel.Layer, this, top);
    FLayer->setObjectName(QStringLiteral("PreviewLayer1"));
    FLayer->move(kLeft, kTop);
    FLayer->PaintBox()->setMouseTracking(true);
    FLayer->OnPickPress = [this](QPoint p) {
        // False comes back only in move mode; a press beside the image counts as taken although it
        // picks nothing.
        const bool taken = FModel.PickInLayer(p.x(), p.y());
        if (taken) Sync();
        return taken;
    };

    // The selection preview, 192 x 192 at 224, 36, with its display list above it.
    auto* dispRow = new QWidget(this);
    auto* dispLayout = new QHBoxLayout(dispRow);
    dispLayout->setContentsMargins(0, 0, 0, 0);
    auto* labelS = new QLabel(Jp("表示(&D)"), dispRow);
    labelS->setObjectName(QStringLiteral("LabelS"));
    FDisplay = new QComboBox(dispRow);
    FDisplay->setObjectName(QStringLiteral("ComboBoxS"));
    FDisplay->addItems({Jp("グレースケール"), Jp("カラー(背景白)"), Jp("カラー(背景黒)")});
    labelS->setBuddy(FDisplay);
    dispLayout->addWidget(labelS);
    dispLayout->addWidget(FDisplay, 1);
    // The row is 36 - 8 - 4 = 24 high, which leaves a gap of 4 above the selection preview.
    dispRow->setGeometry(kSelX, kTop, kColorRangePreviewSide, kSelY - kTop - 4);
    auto* sel = new TSelectionPreview(FModel, this);
    sel->OnPick = [this] { Sync(); };
    sel->move(kSelX, kSelY);
    FSelection = sel;

    // The picked colour, the mode and the tolerance under it.
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBoxC"));
    auto* g = new QGridLayout(group);
    g->setContentsMargins(8, 4, 8, 6);
    g->setVerticalSpacing(4);
    g->addWidget(new QLabel(Jp("選択中の色"), group), 0, 0);
    FSwatch = new TColorSwatch(FModel, group);
    g->addWidget(FSwatch, 0, 1);
    g->addWidget(new QLabel(Jp("モード"), group), 0, 2);
    FModeLabel = new QLabel(group);
    FModeLabel->setObjectName(QStringLiteral("LabelV"));
    g->addWidget(FModeLabel, 0, 3);
    auto* labelR = new QLabel(Jp("適用範囲(&G)"), group);
    labelR->setObjectName(QStringLiteral("LabelR"));
    g->addWidget(labelR, 1, 0, 1, 2);
    FEdit = new TNumEdit(group);
    FEdit->setObjectName(QStringLiteral("EditR"));
    FEdit->setMaxLength(4);
    FEdit->setFormatString("%1.0f");
    // The edit works directly on the model's NumR, whose change handler does the rest, so no
    // signal is connected here. The destructor has to undo this link.
    FEdit->setAssociate(&FModel.NumR);
    FEdit->setFixedWidth(48);
    labelR->setBuddy(FEdit);
    g->addWidget(FEdit, 1, 2, 1, 2);
    FTrack = new TGraphicTrackbar(group);
    FTrack->setObjectName(QStringLiteral("TrackR"));
    FTrack->setFixedHeight(18);
    FTrack->FocusControl = FEdit;
    FTrack->OnChange = [this] {
        // Sync moves the trackbar too; without the check that could come back as a new tolerance
        // and schedule another redraw.
        if (!FSyncing) FModel.SetTrackR(FTrack->Position());
    };
    g->addWidget(FTrack, 2, 0, 1, 4);
    // 36 + 192 + 4 = 232, so the group is 325 - 8 - 232 = 85 high and ends at the bottom margin.
    const int groupY = kSelY + kColorRangePreviewSide + 4;
    group->setGeometry(kSelX, groupY, kColorRangePreviewSide, kClientH - kMargin - groupY);

    // The buttons and the mode at the right.
    const int bx = kClientW - kMargin - kButtonW;
    ButtonOK()->move(bx, 8);
    ButtonCancel()->move(bx, 40);
    auto* reset = new QPushButton(Jp("初期値(&R)"), this);
    reset->setObjectName(QStringLiteral("ButtonReset"));
    reset->setGeometry(bx, 72, kButtonW, ButtonOK()->height());
    connect(reset, &QPushButton::clicked, this, [this] {
        FModel.Reset();
        Sync();
    });
    auto* modes = new QGroupBox(Jp("モード"), this);
    modes->setObjectName(QStringLiteral("RadioGroupM"));
    auto* mcol = new QVBoxLayout(modes);
    auto* buttons = new QButtonGroup(modes);
    const char* items[] = {"新規(&N)", "追加(&A)", "削除(&S)", "移動(&H)"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(Jp(items[i]), modes);
        // The ids 0 to 3 go to the model as its radio numbers, and Sync compares those with the
        // index in FRadios, so the order of items matters.
        buttons->addButton(r, i);
        mcol->addWidget(r);
        FRadios.push_back(r);
    }
    // idClicked comes from clicks, not from the setChecked calls in Sync, so no FSyncing check is
    // needed.
    connect(buttons, &QButtonGroup::idClicked, this, [this](int i) {
        FModel.SetRadio(i);
        Sync();
    });
    modes->adjustSize();
    modes->setGeometry(bx, 104, kButtonW, modes->sizeHint().height());
    setFixedSize(kClientW, kClientH);

    connect(FTarget, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Qt reports -1 when a list has no current entry, which must not reach the model as a
        // target.
        if (FSyncing || i < 0) return;
        FModel.SetTarget(i);
        Sync();
    });
    connect(FDisplay, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FSyncing || i < 0) return;
        FModel.SetDisplay(i);
        Sync();
    });
    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("Timer1"));
    FTimer->setInterval(int(kColorRangeUpdateMs));
    connect(FTimer, &QTimer::timeout, this, [this] {
        // A tick can come before the model's wait is over. TimerTick then does nothing, and Sync
        // leaves the timer running until the model has redrawn.
        FModel.TimerTick();
        Sync();
    });
    FModel.OnChanged = [this] {
        if (!FSyncing) Sync();
    };
    FModel.warn = [](const std::string& t) { ShowWarningMessage(t); };
    // The form sees the keys first: Shift and Ctrl switch the pick mode while held.
    qApp->installEventFilter(this);
}

// FModel is destroyed before the base class deletes the child widgets, so the edit must let go of
// NumR here, and the model must no longer call into a form being taken down.
TFormColorMask::~TFormColorMask()
{
    qApp->removeEventFilter(this);
    FModel.OnChanged = nullptr;
    FEdit->setAssociate(nullptr);
}

bool TFormColorMask::SetParams(TPaper* paper, TFlowImage* flow, int32_t idx, uint32_t drawColor)
{
    const bool ok = FModel.SetParams(paper, flow, idx, drawColor);
    // Runs after a failure as well, so the widgets match whatever the model has taken on; the
    // caller uses the result to decide whether to show the form.
    Sync();
    return ok;
}

void TFormColorMask::Sync()
{
    FSyncing = true;
    FTarget->setCurrentIndex(FModel.Layer.Disp());
    FDisplay->setCurrentIndex(FModel.Display());
    FTrack->setPosition(FModel.TrackR);
    // Qt refuses to uncheck the checked button of an exclusive group, so it is checking the
    // model's button that clears the old one.
    for (size_t i = 0; i < FRadios.size(); ++i) FRadios[i]->setChecked(int(i) == FModel.Radio());
    // The label shows the mode in force and the radios the chosen one, so the two can differ while
    // Shift or Ctrl is held.
    const SPickState s = FModel.State();
    FModeLabel->setText(s.mode == modePlus ? Jp("追加") : s.mode == modeMinus ? Jp("削除") : Jp("新規"));
    // Calling start() on a running timer begins its interval anew, so frequent Syncs during a drag
    // would keep putting off the tick.
    if (FModel.TimerRunning() && !FTimer->isActive()) FTimer->start();
    if (!FModel.TimerRunning()) FTimer->stop();
    FLayer->Sync();
    FSelection->update();
    FSwatch->update();
    UpdateCursor();
    FSyncing = false;
}

void TFormColorMask::UpdateCursor()
{
    const SPickState s = FModel.State();
    // The program's eyedroppers: plain for new, with a plus to add, with a minus to delete.
    const int32_t dropper =
        s.mode == modePlus ? kCursorSpuitPlus : s.mode == modeMinus ? kCursorSpuitMinus : kCursorSpuit;
    // Moving takes precedence over the pick mode, since presses do not pick then.
    const QCursor c = s.move ? QCursor(Qt::OpenHandCursor) : CursorOf ? CursorOf(dropper) : QCursor(Qt::ArrowCursor);
    FLayer->PaintBox()->setCursor(c);
    FSelection->setCursor(c);
}

bool TFormColorMask::eventFilter(QObject* watched, QEvent* e)
{
    // Installed on the application, the filter also sees keys meant for other windows, hence the
    // active window test. One key press can pass here several times on its way through the
    // widgets; SetKeys stores states and does not toggle, so repeats change nothing.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && isActiveWindow()) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Shift || k->key() == Qt::Key_Control) {
            const Qt::KeyboardModifiers m = k->modifiers();
            FModel.SetKeys(m & Qt::ShiftModifier, m & Qt::ControlModifier);
        }
    }
    return TDialogBaseForm::eventFilter(watched, e);
}

void TFormColorMask::done(int r)
{
    // Settings are remembered for the next opening on OK only.
    if (r == kModalOk) FModel.ButtonOK();
    FTimer->stop();
    TDialogBaseForm::done(r);
}

bool ShowColorRangeDialog(TPaper& paper, TFlowImage& flow, int32_t idx, uint32_t drawColor, QWidget* parent,
                          SColorMask& param, std::vector<SPicCol>& colors,
                          const std::function<QCursor(int32_t number)>& cursorOf)
{
    if (ModalShowRefused()) return false;
    TFormColorMask form(parent);
    // Has to come before SetParams, whose Sync already asks for the cursor.
    form.CursorOf = cursorOf;
    if (!form.SetParams(&paper, &flow, idx, drawColor)) return false;
    if (DoShowModal(form) != kModalOk) return false;
    // The picks belong to the form, which is gone on return, so they are copied out. On the
    // earlier returns param and colors keep what the caller had in them.
    const CColorRangePicks& picks = form.Model().Picks();
    param = picks.Param();
    colors.assign(picks.Colors(), picks.Colors() + picks.Count());
    return true;
}
