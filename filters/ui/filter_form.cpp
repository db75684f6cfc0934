#include "filters/ui/filter_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/color_model.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/list_view.h"
#include "controls/ui/modal_record.h"
#include "controls/ui/num_edits.h"
#include "filters/ui/filter_widgets.h"
#include "filters/ui/levels_controls.h"
#include "filters/ui/lighting_controls.h"
#include "filters/ui/track_area.h"

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

constexpr int kEditWidth = 56;
constexpr int kDialSide = 40;
// A slider under a histogram starts 3 px left of it, where a thumb 9 px wide, travelling the
// slider's width less 9, has its middle over the first column. The threshold's is 263 x 11, its
// thumb's middle running over the columns of values 0 to 254.
constexpr int kUnderTrackInset = 3;
constexpr int kUnderTrackW = 263;
constexpr int kUnderTrackH = 11;

}  // namespace

TFormFilter::TFormFilter(CFilterDialogModel& model, QWidget* parent) : TDialogBaseForm(parent), FModel(model)
{
    setWindowTitle(Text(model.Caption()));
    FTimerUpdate = new QTimer(this);
    FTimerUpdate->setObjectName(QStringLiteral("TimerUpdate"));
    FTimerUpdate->setInterval(int(kFilterUpdateMs));
    connect(FTimerUpdate, &QTimer::timeout, this, [this] {
        FModel.TimerUpdateTimer();
        Sync();
    });
    Build();
    FModel.OnChanged = [this] { Sync(); };
    FModel.OnPaneChanged = [this] {
        if (FPreview) FPreview->PaintBox()->update();
    };
    Sync();
}

TFormFilter::~TFormFilter()
{
    FModel.OnChanged = nullptr;
    FModel.OnPaneChanged = nullptr;
    // The edits let go of the value models, which the model outlives the widgets with.
    for (QWidget* w : FWidgets)
        if (auto* e = dynamic_cast<TNumEdit*>(w)) e->setAssociate(nullptr);
}

void TFormFilter::Build()
{
    const int n = FModel.Count();
    FWidgets.assign(size_t(n), nullptr);
    FCompanions.assign(size_t(n), {});
    auto* body = new QVBoxLayout;
    body->setSpacing(6);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(ButtonOK());
    right->addWidget(ButtonCancel());
    if (FModel.HasPane()) FPreview = new TFilterPreviewFrame(*FModel.Preview(), this);
    if (FPreview && !FModel.ControlsBesidePane()) {
        // The pane at the top left, the buttons beside it, the controls under both.
        auto* outer = new QGridLayout(this);
        outer->setContentsMargins(8, 8, 8, 8);
        outer->setHorizontalSpacing(16);
        outer->setVerticalSpacing(10);
        outer->addWidget(FPreview, 0, 0, Qt::AlignLeft | Qt::AlignTop);
        outer->addLayout(right, 0, 1);
        outer->addLayout(body, 1, 0, 1, 2);
    } else {
        auto* outer = new QHBoxLayout(this);
        outer->setContentsMargins(8, 8, 8, 8);
        outer->setSpacing(12);
        if (FPreview) {
            auto* paneCol = new QVBoxLayout;
            paneCol->addWidget(FPreview);
            paneCol->addStretch(1);
            outer->addLayout(paneCol);
        }
        outer->addLayout(body, 1);
        outer->addLayout(right);
    }

    // Controls in order; a run of controls of one group sits in a group box, owner-drawn
    // controls that follow each other share a row.
    QGridLayout* grid = nullptr;
    std::string group = "\x01";
    QHBoxLayout* customRow = nullptr;
    QHBoxLayout* numRow = nullptr;
    std::vector<QWidget*> belowButtons;
    int row = 0;
    for (int id = 0; id < n; ++id) {
        const SFilterCtl& c = FModel.Ctl(id);
        if (c.kind == fckTrack || !c.visible) continue;
        if (c.kind == fckCheck && c.foot) {
            FWidgets[size_t(id)] = BuildCheck(id);
            belowButtons.push_back(FWidgets[size_t(id)]);
            continue;
        }
        if (c.kind == fckButton && c.group.empty()) {
            auto* b = new QPushButton(Text(c.caption), this);
            b->setObjectName(Text(c.name));
            connect(b, &QPushButton::clicked, this, [this, id] { FModel.Click(id); });
            right->addWidget(b);
            FWidgets[size_t(id)] = b;
            continue;
        }
        if (c.group != group || !grid) {
            group = c.group;
            grid = new QGridLayout;
            grid->setHorizontalSpacing(6);
            grid->setVerticalSpacing(4);
            row = 0;
            customRow = nullptr;
            if (group.empty()) {
                body->addLayout(grid);
            } else if (c.panel) {
                auto* panel = new QFrame(this);
                panel->setObjectName(Text(group));
                panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
                panel->setLineWidth(1);
                panel->setLayout(grid);
                body->addWidget(panel);
            } else {
                auto* box = new QGroupBox(group == " " ? QString() : Text(group), this);
                box->setLayout(grid);
                body->addWidget(box);
            }
        }
        if (c.kind == fckCustom) {
            // A slider under a histogram comes with it.
            if (c.under >= 0) continue;
            QWidget* w = BuildCustom(id);
            FWidgets[size_t(id)] = w;
            if (!w) continue;
            if (!customRow) {
                customRow = new QHBoxLayout;
                customRow->setSpacing(8);
                grid->addLayout(customRow, row++, 0, 1, 4, Qt::AlignLeft);
            }
            customRow->addWidget(PlaceTrackUnder(id, w));
            // A histogram stands alone: the sliders of its levels go under it.
            if (FModel.HistogramCtl(id)) customRow = nullptr;
            continue;
        }
        customRow = nullptr;
        // A number without a caption of its own follows the number before it on its row (the
        // input levels: black, midtone, white).
        if (c.kind == fckNum && c.caption.empty() && c.pair < 0 && numRow) {
            FWidgets[size_t(id)] = BuildNumEdit(id);
            numRow->addWidget(FWidgets[size_t(id)]);
            continue;
        }
        numRow = nullptr;
        FWidgets[size_t(id)] = BuildControl(id, grid, row);
        if (c.kind == fckNum && c.pair < 0 && c.unit.empty()) {
            // The edit just placed moves into a row that the numbers after it may join.
            QWidget* edit = FWidgets[size_t(id)];
            const int at = grid->indexOf(edit);
            if (at >= 0) {
                int r, col, rs, cs;
                grid->getItemPosition(at, &r, &col, &rs, &cs);
                grid->removeWidget(edit);
                numRow = new QHBoxLayout;
                numRow->setSpacing(6);
                numRow->addWidget(edit);
                grid->addLayout(numRow, r, col, 1, 3, Qt::AlignLeft);
            }
        }
    }
    body->addStretch(1);
    FCheckBoxPreview = new QCheckBox(QString::fromUtf8("プレビュー(&P)"), this);
    FCheckBoxPreview->setObjectName(QStringLiteral("CheckBoxPreview"));
    connect(FCheckBoxPreview, &QCheckBox::toggled, this, [this](bool on) {
        if (!FSyncing) FModel.CheckBoxPreviewClick(on);
    });
    right->addWidget(FCheckBoxPreview);
    right->addStretch(1);
    for (QWidget* w : belowButtons) right->addWidget(w);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QCheckBox* TFormFilter::BuildCheck(int id)
{
    const SFilterCtl& c = FModel.Ctl(id);
    auto* box = new QCheckBox(Text(c.caption), this);
    box->setObjectName(Text(c.name));
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
        if (!FSyncing) FModel.SetCheck(id, on);
    });
    return box;
}

QWidget* TFormFilter::BuildNumEdit(int id)
{
    SFilterCtl& c = FModel.Ctl(id);
    auto* edit = new TNumEdit(this);
    edit->setObjectName(Text(c.name));
    edit->setFormatString(c.format);
    if (c.maxLength > 0) edit->setMaxLength(c.maxLength);
    edit->setAssociate(c.num.get());
    edit->setFixedWidth(kEditWidth);
    edit->OnExit = [this, id] { FModel.EditExit(id); };
    edit->setProperty("filterControl", id);
    edit->installEventFilter(this);
    return edit;
}

bool TFormFilter::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        const QVariant id = watched->property("filterControl");
        if (id.isValid()) {
            if (e->type() == QEvent::FocusIn) FModel.FocusedEdit = id.toInt();
            else if (FModel.FocusedEdit == id.toInt()) FModel.FocusedEdit = -1;
        }
    }
    return TDialogBaseForm::eventFilter(watched, e);
}

QWidget* TFormFilter::BuildControl(int id, QGridLayout* grid, int& row)
{
    SFilterCtl& c = FModel.Ctl(id);
    auto& companions = FCompanions[size_t(id)];
    switch (c.kind) {
        case fckNum: {
            QWidget* edit = BuildNumEdit(id);
            if (!c.caption.empty()) {
                auto* label = new QLabel(Text(c.caption), this);
                label->setBuddy(edit);
                grid->addWidget(label, row, 0);
                companions.push_back(label);
            }
            grid->addWidget(edit, row, 1);
            if (!c.unit.empty()) {
                auto* unit = new QLabel(Text(c.unit), this);
                grid->addWidget(unit, row, 2);
                companions.push_back(unit);
            }
            // A slider that goes under a histogram is placed with it.
            if (c.pair >= 0 && FModel.Ctl(c.pair).under < 0) {
                const SFilterCtl& t = FModel.Ctl(c.pair);
                TGraphicTrackbar* track = BuildTrack(c.pair, edit);
                if (t.trackKind == ftkDial) {
                    track->setOrientation(gtClockWise);
                    track->setFixedSize(kDialSide, kDialSide);
                } else {
                    track->setMinimumWidth(150);
                    track->setFixedHeight(18);
                }
                grid->addWidget(track, row, 3);
            }
            ++row;
            return edit;
        }
        case fckCheck: {
            QCheckBox* box = BuildCheck(id);
            grid->addWidget(box, row++, 0, 1, 4);
            return box;
        }
        case fckRadio: {
            QWidget* holder;
            QVBoxLayout* col;
            if (c.caption.empty() || c.labelAbove) {
                holder = new QWidget(this);
                col = new QVBoxLayout(holder);
                col->setContentsMargins(0, 0, 0, 0);
                if (!c.caption.empty()) col->addWidget(new QLabel(Text(c.caption), holder));
            } else {
                holder = new QGroupBox(Text(c.caption), this);
                col = new QVBoxLayout(holder);
            }
            holder->setObjectName(Text(c.name));
            auto* buttons = new QButtonGroup(holder);
            for (size_t i = 0; i < c.items.size(); ++i) {
                auto* r = new QRadioButton(Text(c.items[i]), holder);
                buttons->addButton(r, int(i));
                col->addWidget(r);
            }
            connect(buttons, &QButtonGroup::idClicked, this, [this, id](int i) {
                if (!FSyncing) FModel.SetIndex(id, i);
            });
            grid->addWidget(holder, row++, 0, 1, 4);
            return holder;
        }
        case fckCombo: {
            auto* label = new QLabel(Text(c.caption), this);
            grid->addWidget(label, row, 0);
            companions.push_back(label);
            if (c.name == "ListG") {
                grid->addWidget(label, row++, 0, 1, 4);
                return BuildGradientList(id, grid, row);
            }
            auto* combo = new QComboBox(this);
            combo->setObjectName(Text(c.name));
            for (const std::string& s : c.items) combo->addItem(Text(s));
            label->setBuddy(combo);
            connect(combo, &QComboBox::currentIndexChanged, this, [this, id](int i) {
                if (!FSyncing && i >= 0) FModel.SetIndex(id, i);
            });
            grid->addWidget(combo, row++, 1, 1, 3);
            return combo;
        }
        case fckButton: {
            auto* b = new QPushButton(Text(c.caption), this);
            b->setObjectName(Text(c.name));
            connect(b, &QPushButton::clicked, this, [this, id] { FModel.Click(id); });
            grid->addWidget(b, row++, 1, 1, 3, Qt::AlignLeft);
            return b;
        }
        case fckColor: {
            if (!c.caption.empty()) {
                auto* label = new QLabel(Text(c.caption), this);
                grid->addWidget(label, row, 0);
                companions.push_back(label);
            }
            auto* cell = new TPickerColorCell(this);
            cell->setObjectName(Text(c.name));
            cell->setFixedSize(40, 20);
            cell->OnChange = [this, id, cell] {
                if (!FSyncing) FModel.SetColor(id, PickerValueToColor32(cell->SelectColor(), 255).bgra);
            };
            grid->addWidget(cell, row++, 1);
            return cell;
        }
        default: return nullptr;
    }
}

TGraphicTrackbar* TFormFilter::BuildTrack(int tid, QWidget* edit)
{
    const SFilterCtl& t = FModel.Ctl(tid);
    auto* track = new TGraphicTrackbar(this);
    track->setObjectName(Text(t.name));
    track->setCenterLine(t.centerLine);
    track->FocusControl = edit;
    track->OnChange = [this, tid, track] {
        if (!FSyncing) FModel.SetTrack(tid, track->Position());
    };
    FWidgets[size_t(tid)] = track;
    return track;
}

QWidget* TFormFilter::PlaceTrackUnder(int id, QWidget* histogram)
{
    int k = -1;
    for (int i = 0; i < FModel.Count(); ++i)
        if (FModel.Ctl(i).under == id) k = i;
    if (k < 0 || histogram == nullptr) return histogram;
    const SFilterCtl& c = FModel.Ctl(k);
    QWidget* track = nullptr;
    if (c.kind == fckTrack) {
        track = BuildTrack(k, c.pair >= 0 ? FWidgets[size_t(c.pair)] : nullptr);
        track->setFixedSize(kUnderTrackW, kUnderTrackH);
    } else {
        track = FWidgets[size_t(k)] = BuildCustom(k);
        if (track == nullptr) return histogram;
    }
    auto* holder = new QWidget(this);
    histogram->setParent(holder);
    histogram->move(kUnderTrackInset, 0);
    track->setParent(holder);
    track->move(0, histogram->height() + c.underGap);
    holder->setFixedSize(std::max(kUnderTrackInset + histogram->width(), track->width()),
                         histogram->height() + c.underGap + track->height());
    return holder;
}

// The gradient set in the palette's own list of gradients, drawn as its popup draws it; rows are
// chosen and nothing else. The layout menu is the form's: a right click anywhere in the dialog.
QWidget* TFormFilter::BuildGradientList(int id, QGridLayout* grid, int& row)
{
    const SFilterDialogEnv& env = FilterDialogEnv();
    TkVListView* list = env.gradientList ? env.gradientList(this, env.gradients ? env.gradients() : nullptr) : nullptr;
    if (list == nullptr) return nullptr;
    list->setObjectName(Text(FModel.Ctl(id).name));
    list->setSupportCommand(lvcSelect);
    list->setFixedSize(210, 99);
    list->OnChange = [this, id, list] {
        if (!FSyncing && list->SelectIndex() >= 0) FModel.SetIndex(id, list->SelectIndex());
    };
    FPopMenu = new QMenu(this);
    FPopMenu->setObjectName(QStringLiteral("PopMenu"));
    AddListTypeItems(FPopMenu, list,
                     {{lvText, "テキストを表示(&1)"}, {lvListS, "リスト小を表示(&2)"}, {lvListM, "リストを表示(&3)"},
                      {lvListL, "リスト大を表示(&4)"}, {lvIconS, "アイコン小を表示(&5)"}, {lvIconM, "アイコンを表示(&6)"},
                      {lvIconL, "アイコン大を表示(&7)"}});
    grid->addWidget(list, row++, 0, 1, 4);
    return list;
}

void TFormFilter::contextMenuEvent(QContextMenuEvent* e)
{
    if (FPopMenu == nullptr) {
        TDialogBaseForm::contextMenuEvent(e);
        return;
    }
    ExecPopupMenu(*FPopMenu, e->globalPos());
    e->accept();
}

QWidget* TFormFilter::BuildCustom(int id)
{
    const SFilterCtl& c = FModel.Ctl(id);
    TModelGraphicControl* w = nullptr;
    if (CHistogram* h = FModel.HistogramCtl(id)) {
        w = new TModelGraphicControl(h->View(), this);
        h->OnDraw = [w] { w->update(); };
    } else if (CLevelsTrackbar* t = FModel.LevelsCtl(id)) {
        w = new TModelGraphicControl(t->Image(), this);
        t->OnDraw = [w] { w->update(); };
        w->OnPress = [t](QPoint p) { t->MouseDown(p.x()); };
        w->OnMove = [t](QPoint p) { t->MouseMove(p.x()); };
        w->OnRelease = [t] { t->MouseUp(); };
    } else if (CTrackArea* a = FModel.TrackAreaCtl(id)) {
        w = new TModelGraphicControl(a->Image(), this);
        a->OnDraw = [w] { w->update(); };
        w->OnPress = [a](QPoint p) { a->MouseDown(p.x(), p.y()); };
        w->OnMove = [a](QPoint p) { a->MouseMove(p.x(), p.y()); };
        w->OnRelease = [a] { a->MouseUp(); };
    } else if (CLightPreview* l = FModel.LightPreviewCtl(id)) {
        w = new TModelGraphicControl(l->Image(), this);
        l->OnDraw = [w] { w->update(); };
        w->OnPress = [l](QPoint p) { l->MouseDown(p.x(), p.y()); };
        w->OnMove = [l](QPoint p) { l->MouseMove(p.x(), p.y()); };
        w->OnRelease = [l] { l->MouseUp(); };
    } else if (CLightControl* l = FModel.LightControlCtl(id)) {
        w = new TModelGraphicControl(l->Image(), this);
        l->OnDraw = [w] { w->update(); };
        w->OnPress = [l](QPoint p) { l->MouseDown(p.x(), p.y()); };
        w->OnMove = [l](QPoint p) { l->MouseMove(p.x(), p.y()); };
        w->OnRelease = [l] { l->MouseUp(); };
    } else if (c.name == "MatrixM") {
        // The 25 cells row by row: Tab walks them in that order.
        auto* box = new QWidget(this);
        auto* g = new QGridLayout(box);
        // Cells of 40 x 20, 42 px apart across and 28 down.
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(2);
        g->setVerticalSpacing(8);
        g->setSizeConstraint(QLayout::SetFixedSize);
        for (int i = 0; i < 25; ++i) {
            const int cell = FModel.Find("EditM" + std::to_string(i));
            auto* e = new TNumEdit(box);
            e->setObjectName(Text(FModel.Ctl(cell).name));
            e->setMaxLength(5);
            e->setAssociate(FModel.Ctl(cell).num.get());
            e->setFixedSize(40, 20);
            g->addWidget(e, i / 5, i % 5);
            FWidgets[size_t(cell)] = e;
        }
        box->setObjectName(Text(c.name));
        return box;
    }
    if (w) w->setObjectName(Text(c.name));
    return w;
}

void TFormFilter::Sync()
{
    FSyncing = true;
    for (int id = 0; id < FModel.Count(); ++id) {
        QWidget* w = FWidgets[size_t(id)];
        if (!w) continue;
        const SFilterCtl& c = FModel.Ctl(id);
        w->setEnabled(c.enabled);
        for (QWidget* o : FCompanions[size_t(id)]) o->setEnabled(c.enabled);
        switch (c.kind) {
            case fckTrack: static_cast<TGraphicTrackbar*>(w)->setPosition(c.position); break;
            case fckCheck: static_cast<QCheckBox*>(w)->setChecked(c.checked); break;
            case fckRadio:
                for (QRadioButton* r : w->findChildren<QRadioButton*>()) {
                    const int i = int(w->findChildren<QRadioButton*>().indexOf(r));
                    r->setChecked(i == c.index);
                }
                break;
            case fckCombo:
                if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentIndex(c.index);
                if (auto* list = dynamic_cast<TkVListView*>(w); list && list->SelectIndex() != c.index)
                    list->SelectItem(c.index, true);
                break;
            case fckColor: {
                TColorPickerValue v;
                TColor32 col;
                col.bgra = c.color;
                Color32ToPickerValue(col, v);
                auto* cell = static_cast<TPickerColorCell*>(w);
                if (PickerValueToColor32(cell->SelectColor(), 255).bgra != (c.color | 0xFF000000u))
                    cell->setSelectColor(v);
                break;
            }
            case fckCustom: w->update(); break;
            default: break;
        }
    }
    ButtonOK()->setEnabled(FModel.CanOK());
    FCheckBoxPreview->setChecked(FModel.PreviewChecked());
    if (FModel.TimerEnabled() && !FTimerUpdate->isActive()) FTimerUpdate->start();
    if (!FModel.TimerEnabled()) FTimerUpdate->stop();
    if (FPreview) FPreview->Sync();
    FSyncing = false;
}

void TFormFilter::showEvent(QShowEvent* e)
{
    TDialogBaseForm::showEvent(e);
    if (FShown) return;
    FShown = true;
    // The first preview once the dialog is on the screen.
    QTimer::singleShot(0, this, [this] {
        FModel.FormShow();
        Sync();
    });
}

void TFormFilter::done(int r)
{
    if (r == kModalOk) {
        if (!FModel.CanOK()) return;
        FModel.ButtonOK();
    }
    FTimerUpdate->stop();
    TDialogBaseForm::done(r);
}

int ShowFilterDialog(CFilterDialogModel& model, QWidget* parent)
{
    TFormFilter form(model, parent);
    // Another modal loop already running shows nothing, as a cancel.
    return DoShowModal(form) == kModalOk ? kModalOk : kModalCancel;
}
