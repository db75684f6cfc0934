/*
 * Turns a filter dialog model's list of controls into Qt widgets and keeps the two in step. The
 * constructor builds the widgets once, in model order, into a table indexed by control id, with
 * the labels belonging to each kept in a parallel table. User input goes to the model through
 * handlers that carry the id, and the model answers through its change callback, on which the
 * whole state is copied back into the widgets. A flag set during that copy stops the handlers from
 * sending it to the model again. Showing the dialog starts the first preview, a timer polls the
 * model while it asks for that, and closing with OK lets the model finish before the window goes.
 */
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
#include <cstring>
#include <string>

#include "controls/color_model.h"
#include "controls/ui/area_check_box.h"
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

// An edit shows five digits; one whose format keeps six significant digits, with a sign and a
// separator, is wider.
constexpr int kEditWidth = 48, kWideEditWidth = 56, kEditHeight = 20;
constexpr int kTrackMinW = 40;

// The label of a number is "Label" and the number's letter ("EditA", "EdtB"), unless the model
// names it; a list's likewise ("CmbM").
std::string LabelName(const SFilterCtl& c)
{
    if (!c.labelName.empty()) return c.labelName;
    // "EditA" gives "LabelA", and "EdtB", which fails the first prefix, gives "LabelB" by the
    // second. Everything after the prefix is kept, so "EditM12" would give "LabelM12".
    for (const char* prefix : {"Edit", "Edt", "Cmb", "List"})
        if (c.name.rfind(prefix, 0) == 0) return "Label" + c.name.substr(std::strlen(prefix));
    // A name with none of the prefixes leaves its label with an empty object name.
    return {};
}
constexpr int kDialSide = 40;
// A slider under a histogram starts 3 px left of it, where a thumb 9 px wide, travelling the
// slider's width less 9, has its middle over the first column. The threshold's is 263 x 11, its
// thumb's middle running over the columns of values 0 to 254.
constexpr int kUnderTrackInset = 3;
constexpr int kUnderTrackW = 263;
constexpr int kUnderTrackH = 11;

}  // namespace

// The order matters: Build sizes the tables that Sync walks, so the callback that runs Sync is
// installed after it. The destructor writes to the model, so the model must outlive the form.
TFormFilter::TFormFilter(CFilterDialogModel& model, QWidget* parent) : TDialogBaseForm(parent), FModel(model)
{
    setWindowTitle(Text(model.Caption()));
    ButtonOK()->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel()->setObjectName(QStringLiteral("ButtonCancel"));
    FTimerUpdate = new QTimer(this);
    FTimerUpdate->setObjectName(QStringLiteral("TimerUpdate"));
    FTimerUpdate->setInterval(int(kFilterUpdateMs));
    // The Sync after each tick is also what stops the timer, once the model no longer reports it
    // as enabled.
    connect(FTimerUpdate, &QTimer::timeout, this, [this] {
        FModel.TimerUpdateTimer();
        Sync();
    });
    Build();
    FModel.OnChanged = [this] { Sync(); };
    // A new picture in the pane repaints the pane alone, without a pass over all the controls.
    // FPreview stays null for a filter that has no pane.
    FModel.OnPaneChanged = [this] {
        if (FPreview) FPreview->PaintBox()->update();
    };
    Sync();
}

// Both callbacks capture this form, so they are emptied before it goes. The child widgets can
// still be reached here, because QObject deletes its children in its own destructor, after this
// body has run.
TFormFilter::~TFormFilter()
{
    FModel.OnChanged = nullptr;
    FModel.OnPaneChanged = nullptr;
    // The edits let go of the value models, which the model outlives the widgets with.
    for (QWidget* w : FWidgets)
        if (auto* e = dynamic_cast<TNumEdit*>(w)) e->setAssociate(nullptr);
}

namespace {

// The designed column of buttons right of the controls: OK at y 8, Cancel at 40, then every
// further button and the preview switch 32 px apart.
constexpr int kButtonW = 88, kButtonH = 20, kButtonTop = 8, kButtonStep = 32;
constexpr int kMargin = 8;

// The grid's columns are fixed by use: 0 for the caption, 1 for the edit, 2 for the unit, 3 for
// the slider. BuildControl and JoinRow rely on these numbers, and a control that takes the full
// width spans all four.
QGridLayout* NewGrid()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    // The sliders take what the captions and numbers leave.
    grid->setColumnStretch(3, 1);
    return grid;
}

}  // namespace

// One column of controls in the order of the model, grouped as the model groups them.
struct SRegionFlow {
    QWidget* widget = nullptr;
    QVBoxLayout* body = nullptr;
    QGridLayout* grid = nullptr;
    // The group box or panel the grid lays out (none outside a group).
    QWidget* box = nullptr;
    // Differs from the empty name that ungrouped controls carry, so it cannot be taken for a group
    // already entered.
    std::string group = "\x01";
    // The three rows still open for more controls of their kind. Null means that the next such
    // control starts a new row.
    QHBoxLayout* customRow = nullptr;
    QHBoxLayout* numRow = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    // The row the last control took: its first widget and whether it spans the whole row; the
    // box that controls joining it share.
    QWidget* last = nullptr;
    bool lastSpans = false;
    QHBoxLayout* sameBox = nullptr;
    // The next free row of the grid, counted from 0 again in each group.
    int row = 0;
};

// Works in two passes: first every control goes into its region or is created at its own place,
// then the regions are measured. The button column can depend on the right edges of the regions,
// and the size of the form on everything in it, so neither can be set earlier.
void TFormFilter::Build()
{
    const int n = FModel.Count();
    // Sized before anything is built, because building one control may fill the slot of another: a
    // number fills its slider's, a radio group its swatch's, a matrix those of its cells.
    FWidgets.assign(size_t(n), nullptr);
    FCompanions.assign(size_t(n), {});
    const SFilterLayout lay = FModel.Layout();
    if (FModel.HasPane()) {
        FPreview = new TFilterPreviewFrame(*FModel.Preview(), this);
        FPreview->move(16, 8);
    }
    // At least one region exists even if the layout names none, which also keeps the upper bound
    // of the clamp below at 0 or more.
    std::vector<SRegionFlow> regions(std::max<size_t>(1, lay.regions.size()));
    for (SRegionFlow& r : regions) {
        r.widget = new QWidget(this);
        r.body = new QVBoxLayout(r.widget);
        r.body->setContentsMargins(0, 0, 0, 0);
        r.body->setSpacing(4);
    }
    std::vector<QWidget*> column, belowButtons;
    for (int id = 0; id < n; ++id) {
        const SFilterCtl& c = FModel.Ctl(id);
        // Sliders are skipped because the number they are paired with, or the histogram they stand
        // under, builds them. A control skipped here and built by no other keeps a null slot,
        // which Sync passes over.
        if (c.kind == fckTrack || !c.visible) continue;
        // A swatch beside a radio button is built with its group.
        if (c.kind == fckColor && c.besideRadio >= 0) continue;
        // A region number out of range goes to the nearest one: with two regions, 5 becomes 1 and
        // -1 becomes 0.
        SRegionFlow& f = regions[size_t(std::clamp(c.region, 0, int(regions.size()) - 1))];
        if (c.place.Set()) {
            FWidgets[size_t(id)] = BuildPlaced(id);
            // A place in a group is in its box's coordinates.
            if (!c.group.empty() && FWidgets[size_t(id)]) {
                // Entered only so that the box exists. The widgets become its children but are not
                // added to its grid, so the layout does not move them from their designed places.
                EnterGroup(f, c);
                std::vector<QWidget*> moved{FWidgets[size_t(id)]};
                moved.insert(moved.end(), FCompanions[size_t(id)].begin(), FCompanions[size_t(id)].end());
                for (QWidget* w : moved) {
                    w->setParent(f.box);
                    // Changing the parent hides a widget in Qt, so it has to be shown again
                    // explicitly.
                    w->show();
                }
            }
            continue;
        }
        // Set aside until the height of the button column is known.
        if (c.kind == fckCheck && c.foot) {
            FWidgets[size_t(id)] = BuildCheck(id);
            belowButtons.push_back(FWidgets[size_t(id)]);
            continue;
        }
        // Leaves before EnterGroup, so a button for the right-hand column does not interrupt the
        // group or the open rows of its region.
        if (c.kind == fckButton && c.group.empty()) {
            auto* b = new QPushButton(Text(c.caption), this);
            b->setObjectName(Text(c.name));
            connect(b, &QPushButton::clicked, this, [this, id] { FModel.Click(id); });
            column.push_back(b);
            FWidgets[size_t(id)] = b;
            continue;
        }
        EnterGroup(f, c);
        if (c.kind == fckCustom) {
            f.buttonRow = nullptr;
            // A slider under a histogram comes with it.
            if (c.under >= 0) continue;
            QWidget* w = BuildCustom(id);
            FWidgets[size_t(id)] = w;
            if (!w) continue;
            // Drawn controls that follow each other stand side by side in one row, until a control
            // of another kind or a histogram ends it.
            if (!f.customRow) {
                f.customRow = new QHBoxLayout;
                f.customRow->setSpacing(8);
                f.grid->addLayout(f.customRow, f.row++, 0, 1, 4, Qt::AlignLeft);
            }
            // The layout may receive a holder with the slider in it, while FWidgets keeps the
            // drawn control itself, which is what Sync enables and repaints.
            f.customRow->addWidget(PlaceTrackUnder(id, w));
            // A histogram stands alone: the sliders of its levels go under it.
            if (FModel.HistogramCtl(id)) f.customRow = nullptr;
            continue;
        }
        f.customRow = nullptr;
        // Buttons of a group that follow each other share a row.
        if (c.kind == fckButton) {
            auto* b = new QPushButton(Text(c.caption), this);
            b->setObjectName(Text(c.name));
            connect(b, &QPushButton::clicked, this, [this, id] { FModel.Click(id); });
            if (!f.buttonRow) {
                f.buttonRow = new QHBoxLayout;
                f.buttonRow->setSpacing(6);
                f.grid->addLayout(f.buttonRow, f.row++, 0, 1, 4, Qt::AlignLeft);
            }
            f.buttonRow->addWidget(b);
            FWidgets[size_t(id)] = b;
            continue;
        }
        f.buttonRow = nullptr;
        // A number without a caption of its own follows the number before it on its row (the
        // input levels: black, midtone, white).
        if (c.kind == fckNum && c.caption.empty() && c.pair < 0 && f.numRow) {
            // The edit alone is made: it has no companions, and the grid's row count does not
            // move.
            FWidgets[size_t(id)] = BuildNumEdit(id);
            f.numRow->addWidget(FWidgets[size_t(id)]);
            continue;
        }
        f.numRow = nullptr;
        // With no control before it in the region, a control marked sameRow falls through and gets
        // a row of its own.
        if (c.sameRow && f.last) {
            FWidgets[size_t(id)] = JoinRow(id, f);
            continue;
        }
        f.sameBox = nullptr;
        // BuildControl takes the row by reference and advances it past what it placed.
        FWidgets[size_t(id)] = BuildControl(id, f.grid, f.row);
        f.last = FWidgets[size_t(id)];
        f.lastSpans = c.kind == fckCheck || c.kind == fckRadio;
        if (c.kind == fckNum && c.pair < 0 && c.unit.empty()) {
            // The edit just placed moves into a row that the numbers after it may join.
            QWidget* edit = FWidgets[size_t(id)];
            const int at = f.grid->indexOf(edit);
            if (at >= 0) {
                int r, col, rs, cs;
                // The position is read before the edit is taken out, since its index means nothing
                // afterwards. For a captioned black level followed by two numbers without
                // captions, the caption stays in column 0 and one box over columns 1 to 3 holds
                // the three edits.
                f.grid->getItemPosition(at, &r, &col, &rs, &cs);
                f.grid->removeWidget(edit);
                f.numRow = new QHBoxLayout;
                f.numRow->setSpacing(6);
                f.numRow->addWidget(edit);
                f.grid->addLayout(f.numRow, r, col, 1, 3, Qt::AlignLeft);
            }
        }
    }
    int right = 0, bottom = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        QWidget* w = regions[i].widget;
        // A region the layout does not describe stands at 16, 8. A width or height of 0 means the
        // size its contents ask for.
        const SFilterPlace at = i < lay.regions.size() ? lay.regions[i] : SFilterPlace{16, 8, 0, 0};
        // The body layout dies with its widget, so the record is cleared too. The search for the
        // right edge below tests the body pointer and would otherwise follow it into freed memory.
        if (regions[i].body->isEmpty()) {
            delete w;
            regions[i] = {};
            continue;
        }
        w->adjustSize();
        w->setGeometry(at.x, at.y, at.w > 0 ? at.w : w->width(), at.h > 0 ? at.h : w->sizeHint().height());
    }

    // The column of buttons.
    int bx = lay.buttonX;
    // A negative buttonX asks for the column to follow the widest region. QRect::right() is the
    // last column inside, hence the 1: a region at x 16 and 200 wide has right() 215, so the
    // buttons start at 215 + 1 + 8 = 224.
    if (bx < 0) {
        bx = 0;
        for (const SRegionFlow& r : regions)
            if (r.body && !r.body->isEmpty()) bx = std::max(bx, r.widget->geometry().right() + 1 + kMargin);
    }
    ButtonOK()->setGeometry(bx, kButtonTop, kButtonW, kButtonH);
    ButtonCancel()->setGeometry(bx, kButtonTop + kButtonStep, kButtonW, kButtonH);
    // The first two steps belong to OK and Cancel, so the next button stands at 8 + 64 = 72 and
    // the one after it at 104.
    int y = kButtonTop + 2 * kButtonStep;
    for (QWidget* b : column) {
        b->setGeometry(bx, y, kButtonW, kButtonH);
        y += kButtonStep;
    }
    FCheckBoxPreview = new TAreaCheckBox(QString::fromUtf8("プレビュー(&P)"), this);
    FCheckBoxPreview->setObjectName(QStringLiteral("CheckBoxPreview"));
    connect(FCheckBoxPreview, &QCheckBox::toggled, this, [this](bool on) {
        if (!FSyncing) FModel.CheckBoxPreviewClick(on);
    });
    // As wide as the buttons it stands under.
    if (lay.checkPreview.Set()) {
        // A designed place uses no step of the column, so the foot check boxes begin where the
        // preview switch would have stood.
        FCheckBoxPreview->setGeometry(lay.checkPreview.x, lay.checkPreview.y, kButtonW, kButtonH);
    } else {
        FCheckBoxPreview->setGeometry(bx, y, kButtonW, kButtonH);
        y += kButtonStep;
    }
    for (QWidget* w : belowButtons) {
        w->adjustSize();
        w->move(bx, y);
        y += kButtonStep;
    }
    // Just large enough for what stands in it, unless the design gives the size.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Popup menus are children of the form but windows of their own, and their geometry is not
        // in the form's coordinates. Deeper descendants are left out by the search for the same
        // reason: theirs is relative to their own parent.
        if (w->isWindow()) continue;
        right = std::max(right, w->geometry().right() + 1);
        bottom = std::max(bottom, w->geometry().bottom() + 1);
    }
    // With the buttons at 224 the width is at least 224 + 88 + 8 = 320, and more if a placed
    // control reaches further right.
    const int cw = lay.clientW > 0 ? lay.clientW : std::max(bx + kButtonW + kMargin, right + kMargin);
    const int ch = lay.clientH > 0 ? lay.clientH : bottom + kMargin;
    setFixedSize(cw, ch);
}

// Starts the grid of the control's group in its region unless the region is in that group already.
void TFormFilter::EnterGroup(SRegionFlow& f, const SFilterCtl& c)
{
    // Only the current group is compared. The model must therefore list a group's controls one
    // after another: the order A, B, A would give three boxes, two of them titled A.
    if (c.group == f.group && f.grid) return;
    f.group = c.group;
    f.grid = NewGrid();
    f.box = nullptr;
    f.row = 0;
    // These rows lie in the grid being left, and a control added to one would appear in the
    // previous group.
    f.customRow = nullptr;
    f.buttonRow = nullptr;
    if (f.group.empty()) {
        f.body->addLayout(f.grid);
    } else if (c.panel) {
        auto* panel = new QFrame(f.widget);
        panel->setObjectName(Text(f.group));
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
        f.grid->setContentsMargins(6, 4, 6, 4);
        panel->setLayout(f.grid);
        f.body->addWidget(panel);
        f.box = panel;
    } else {
        // A group named by a single space gets a frame without a title, whereas an empty name gets
        // no frame at all.
        auto* box = new QGroupBox(f.group == " " ? QString() : Text(f.group), f.widget);
        if (!c.groupName.empty()) box->setObjectName(Text(c.groupName));
        f.grid->setContentsMargins(8, 4, 8, 6);
        box->setLayout(f.grid);
        f.body->addWidget(box);
        f.box = box;
    }
}

// A control on the row of the one before it: after a check box that spans the row they share a
// box; after a caption and its control, a box in the columns of the unit and slider.
QWidget* TFormFilter::JoinRow(int id, SRegionFlow& f)
{
    // The first control to join makes the box and further ones are appended to it. Build drops the
    // box as soon as a control starts a row of its own.
    if (!f.sameBox) {
        f.sameBox = new QHBoxLayout;
        f.sameBox->setSpacing(6);
        // indexOf finds direct items of the grid only. An edit that was moved into a row of
        // numbers gives -1, and the row last used, f.row - 1, is taken instead.
        const int at = f.grid->indexOf(f.last);
        int r = f.row - 1, col = 0, rs = 1, cs = 1;
        if (at >= 0) f.grid->getItemPosition(at, &r, &col, &rs, &cs);
        if (f.lastSpans) {
            // The earlier control covers all four columns, so it is taken out and put first in the
            // box; left where it was, it would overlap the box.
            f.grid->removeWidget(f.last);
            f.sameBox->addWidget(f.last);
            f.grid->addLayout(f.sameBox, r, 0, 1, 4);
        } else {
            f.grid->addLayout(f.sameBox, r, 2, 1, 2);
        }
    }
    // Built as a row of a grid that is then dropped; its widgets go into the box in their order.
    auto* grid = new QGridLayout;
    int row = 0;
    QWidget* w = BuildControl(id, grid, row);
    std::vector<std::pair<int, QWidget*>> cells;
    for (int i = 0; i < grid->count(); ++i) {
        int r, col, rs, cs;
        grid->getItemPosition(i, &r, &col, &rs, &cs);
        // Deleting a layout does not delete the widgets it arranges, so they are collected here
        // and survive the grid. The local row count is dropped with it, since joining uses no new
        // row of the region.
        if (QWidget* x = grid->itemAt(i)->widget()) cells.emplace_back(col, x);
    }
    delete grid;
    // Sorting by column gives caption, edit, unit, slider whatever the order they were added in.
    // The slider's column alone is given the stretch.
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [col, x] : cells) f.sameBox->addWidget(x, col == 3 ? 1 : 0);
    return w;
}

// A control at its own place on the form; its caption's label and a number's unit and slider
// beside it.
QWidget* TFormFilter::BuildPlaced(int id)
{
    const SFilterCtl& c = FModel.Ctl(id);
    QWidget* w = nullptr;
    if (c.kind == fckCustom) {
        w = BuildCustom(id);
        if (w && !c.caption.empty()) {
            auto* label = new QLabel(Text(c.caption), this);
            label->setObjectName(Text(c.labelName));
            FCompanions[size_t(id)].push_back(label);
        }
    } else {
        // Built as a row of a grid that is then dropped: the widgets stay, to be placed here.
        auto* grid = new QGridLayout;
        int row = 0;
        w = BuildControl(id, grid, row);
        delete grid;
    }
    // A custom control of a kind the model does not answer for has no widget, and so there is
    // nothing to place.
    if (!w) return nullptr;
    const SFilterPlace& p = c.place;
    w->adjustSize();
    // The designed size holds also where the control fixed its own (a histogram's placeholder is
    // a column wider than its picture).
    if (p.w > 0 || p.h > 0) w->setFixedSize(p.w > 0 ? p.w : w->width(), p.h > 0 ? p.h : w->height());
    w->setGeometry(p.x, p.y, p.w > 0 ? p.w : w->width(), p.h > 0 ? p.h : w->height());
    // right() is the last column inside, so the first companion stands 4 px clear: an edit at 100
    // and 48 wide ends at 147, and the companion starts at 152. Each later one starts 5 px after
    // the one before.
    int x = w->geometry().right() + 5;
    for (QWidget* o : FCompanions[size_t(id)]) {
        o->adjustSize();
        // A designed label place belongs to the first companion, where the caption's label is
        // stored. A unit is a QLabel as well, and being first is what tells the caption from it.
        if (qobject_cast<QLabel*>(o) && c.labelPlace.Set() && o == FCompanions[size_t(id)].front()) {
            o->setGeometry(c.labelPlace.x, c.labelPlace.y, c.labelPlace.w > 0 ? c.labelPlace.w : o->width(),
                           c.labelPlace.h > 0 ? c.labelPlace.h : o->height());
            continue;
        }
        o->move(x, p.y);
        x += o->width() + 5;
    }
    // The slider is a control with its own slot and not a companion, so it is moved separately,
    // past the last companion that was set in the row.
    if (c.pair >= 0 && FWidgets[size_t(c.pair)]) FWidgets[size_t(c.pair)]->move(x, p.y);
    return w;
}

QCheckBox* TFormFilter::BuildCheck(int id)
{
    const SFilterCtl& c = FModel.Ctl(id);
    auto* box = new TAreaCheckBox(Text(c.caption), this);
    box->setObjectName(Text(c.name));
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
        if (!FSyncing) FModel.SetCheck(id, on);
    });
    return box;
}

// The edit and the number are joined by setAssociate alone, with no change handler here, which is
// why Sync has no case for numbers.
QWidget* TFormFilter::BuildNumEdit(int id)
{
    SFilterCtl& c = FModel.Ctl(id);
    auto* edit = new TNumEdit(this);
    edit->setObjectName(Text(c.name));
    edit->setFormatString(c.format);
    // Zero leaves the edit's own limit in force.
    if (c.maxLength > 0) edit->setMaxLength(c.maxLength);
    edit->setAssociate(c.num.get());
    edit->setFixedWidth(c.format.find(".6g") != std::string::npos ? kWideEditWidth : kEditWidth);
    edit->setFixedHeight(kEditHeight);
    edit->OnExit = [this, id] { FModel.EditExit(id); };
    // The id travels as a property, so that one event filter on the form can tell which number
    // gained or lost the focus.
    edit->setProperty("filterControl", id);
    edit->installEventFilter(this);
    return edit;
}

bool TFormFilter::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        const QVariant id = watched->property("filterControl");
        if (id.isValid()) {
            // -1 means that no number has the focus. Losing it clears the record only while it
            // still names this edit, so a late focus-out cannot erase the edit that has taken
            // over.
            if (e->type() == QEvent::FocusIn) FModel.FocusedEdit = id.toInt();
            else if (FModel.FocusedEdit == id.toInt()) FModel.FocusedEdit = -1;
        }
    }
    // The event is only observed: the edit still handles it unless the base class filters it out.
    return TDialogBaseForm::eventFilter(watched, e);
}

// Puts one control into the grid at the given row, moves the row on, and returns the main widget.
// Captions and units go to the companions, so that Sync greys them together with it. Custom
// controls give null here, as BuildCustom makes them.
QWidget* TFormFilter::BuildControl(int id, QGridLayout* grid, int& row)
{
    SFilterCtl& c = FModel.Ctl(id);
    auto& companions = FCompanions[size_t(id)];
    switch (c.kind) {
        case fckNum: {
            QWidget* edit = BuildNumEdit(id);
            if (!c.caption.empty()) {
                auto* label = new QLabel(Text(c.caption), this);
                label->setObjectName(Text(LabelName(c)));
                if (c.noFocusLink) {
                    // Its access key is drawn as the others are, and reaches nothing.
                    const QString raw = Text(c.caption);
                    const qsizetype amp = raw.indexOf(QLatin1Char('&'));
                    // QLabel turns an ampersand into an access key only when it has a buddy, so
                    // the underline is made with rich text. The pieces are escaped one by one to
                    // keep a caption's own special characters from being read as markup.
                    // "Size(&S)" shows as Size(S) with the last S underlined.
                    QString t = raw.toHtmlEscaped();
                    // An ampersand at the very end marks no letter, and the caption is then shown
                    // as it is.
                    if (amp >= 0 && amp + 1 < raw.size())
                        t = raw.left(amp).toHtmlEscaped() + QStringLiteral("<u>") +
                            raw.mid(amp + 1, 1).toHtmlEscaped() + QStringLiteral("</u>") +
                            raw.mid(amp + 2).toHtmlEscaped();
                    label->setTextFormat(Qt::RichText);
                    label->setText(t);
                } else {
                    label->setBuddy(edit);
                }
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
                // A dial keeps its square shape at the left of the stretching column. A straight
                // slider is given no alignment, so it fills the column's width.
                if (t.trackKind == ftkDial) {
                    track->setOrientation(gtClockWise);
                    track->setFixedSize(kDialSide, kDialSide);
                } else {
                    track->setMinimumWidth(kTrackMinW);
                    track->setFixedHeight(18);
                }
                grid->addWidget(track, row, 3, t.trackKind == ftkDial ? Qt::AlignLeft : Qt::Alignment());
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
            // Three forms: a bare column of buttons without a caption, a plain label above the
            // column, or a titled group box.
            if (c.caption.empty() || c.labelAbove) {
                holder = new QWidget(this);
                col = new QVBoxLayout(holder);
                col->setContentsMargins(0, 0, 0, 0);
                col->setSpacing(2);
                if (!c.caption.empty()) col->addWidget(new QLabel(Text(c.caption), holder));
            } else {
                holder = new QGroupBox(Text(c.caption), this);
                col = new QVBoxLayout(holder);
            }
            holder->setObjectName(Text(c.name));
            auto* buttons = new QButtonGroup(holder);
            for (size_t i = 0; i < c.items.size(); ++i) {
                auto* r = new QRadioButton(Text(c.items[i]), holder);
                // The button's id is its item's index, so a click reports the value that SetIndex
                // takes.
                buttons->addButton(r, int(i));
                int beside = -1;
                // Only the first item looks for a swatch, as the test on i ends the loop at once
                // for the others. If several controls name this group, the last one is used.
                for (int k = 0; i == 0 && k < FModel.Count(); ++k)
                    if (FModel.Ctl(k).besideRadio == id) beside = k;
                if (beside < 0) {
                    col->addWidget(r);
                    continue;
                }
                // The swatch of the first item's colour stands beside it.
                auto* line = new QHBoxLayout;
                line->setSpacing(8);
                line->addWidget(r);
                FWidgets[size_t(beside)] = BuildColorCell(beside, holder);
                line->addWidget(FWidgets[size_t(beside)]);
                line->addStretch(1);
                col->addLayout(line);
            }
            connect(buttons, &QButtonGroup::idClicked, this, [this, id](int i) {
                if (!FSyncing) FModel.SetIndex(id, i);
            });
            grid->addWidget(holder, row++, 0, 1, 4);
            return holder;
        }
        case fckCombo: {
            auto* label = new QLabel(Text(c.caption), this);
            label->setObjectName(Text(LabelName(c)));
            grid->addWidget(label, row, 0);
            companions.push_back(label);
            // The gradient list stands below its label at full width instead of beside it.
            // BuildGradientList moves the row on past the list, and its result may be null.
            if (c.name == "ListG") {
                grid->addWidget(label, row++, 0, 1, 4);
                return BuildGradientList(id, grid, row);
            }
            auto* combo = new QComboBox(this);
            combo->setObjectName(Text(c.name));
            // Filled before the signal is connected: the first item added to an empty QComboBox
            // becomes current, and that would write index 0 into the model.
            for (const std::string& s : c.items) combo->addItem(Text(s));
            label->setBuddy(combo);
            connect(combo, &QComboBox::currentIndexChanged, this, [this, id](int i) {
                if (!FSyncing && i >= 0) FModel.SetIndex(id, i);
            });
            grid->addWidget(combo, row++, 1, 1, 3);
            return combo;
        }
        // Reached by buttons that have a place of their own; Build makes the others itself.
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
            QWidget* cell = BuildColorCell(id, this);
            grid->addWidget(cell, row++, 1);
            return cell;
        }
        default: return nullptr;
    }
}

QWidget* TFormFilter::BuildColorCell(int id, QWidget* parent)
{
    auto* cell = new TPickerColorCell(parent);
    cell->setObjectName(Text(FModel.Ctl(id).name));
    cell->setFixedSize(40, 20);
    // The chosen colour is stored with alpha 255, and Sync compares on the same terms.
    cell->OnChange = [this, id, cell] {
        if (!FSyncing) FModel.SetColor(id, PickerValueToColor32(cell->SelectColor(), 255).bgra);
    };
    return cell;
}

// Stores the slider in its own slot, since Build passes sliders over and the callers keep the
// number's widget. A null edit, or noFocusLink, leaves the slider with no control to focus.
TGraphicTrackbar* TFormFilter::BuildTrack(int tid, QWidget* edit)
{
    const SFilterCtl& t = FModel.Ctl(tid);
    auto* track = new TGraphicTrackbar(this);
    track->setObjectName(Text(t.name));
    track->setCenterLine(t.centerLine);
    track->FocusControl = t.noFocusLink ? nullptr : edit;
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
    // Without a slider the histogram comes back unwrapped, so the caller can add the result to its
    // row either way.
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
    // Wide enough for whichever reaches further right. A histogram 256 wide ends at 3 + 256 = 259,
    // so a slider of 263 decides; with a height of 100 and a gap of 2, a slider 11 high makes the
    // holder 113 high.
    holder->setFixedSize(std::max(kUnderTrackInset + histogram->width(), track->width()),
                         histogram->height() + c.underGap + track->height());
    return holder;
}

// The gradient set in the palette's own list of gradients, drawn as its popup draws it; rows are
// chosen and nothing else. The layout menu is the form's: a right click anywhere in the dialog.
QWidget* TFormFilter::BuildGradientList(int id, QGridLayout* grid, int& row)
{
    const SFilterDialogEnv& env = FilterDialogEnv();
    // The list comes from a hook in the environment, and so do its gradients. Without the first
    // hook there is no list and no layout menu, and the control's slot stays null.
    TkVListView* list = env.gradientList ? env.gradientList(this, env.gradients ? env.gradients() : nullptr) : nullptr;
    if (list == nullptr) return nullptr;
    list->setObjectName(Text(FModel.Ctl(id).name));
    list->setSupportCommand(lvcSelect);
    list->setFixedSize(210, 99);
    // A negative index means that no row is selected, and it is not passed on.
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
    // The menu exists only when the gradient list was built; otherwise the base class handles the
    // click.
    if (FPopMenu == nullptr) {
        TDialogBaseForm::contextMenuEvent(e);
        return;
    }
    ExecPopupMenu(*FPopMenu, e->globalPos());
    e->accept();
}

// Asks the model in turn which kind of drawn control the id is, and the first that answers is
// wrapped. The model object owns the image and the behaviour: its OnDraw repaints the widget, and
// the widget hands its mouse events back. A histogram takes no mouse input.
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
        // This slider moves along x alone, so the height of the pointer is dropped; the other
        // drawn controls that take the mouse receive both coordinates.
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
        // The box keeps to the size of its cells: 5 * 40 + 4 * 2 = 208 wide and 5 * 20 + 4 * 8 =
        // 132 high.
        g->setSizeConstraint(QLayout::SetFixedSize);
        for (int i = 0; i < 25; ++i) {
            // The model must hold EditM0 to EditM24, as the id found is used as an index directly.
            // EditM7 goes to row 1, column 2.
            const int cell = FModel.Find("EditM" + std::to_string(i));
            auto* e = new TNumEdit(box);
            e->setObjectName(Text(FModel.Ctl(cell).name));
            e->setMaxLength(5);
            e->setAssociate(FModel.Ctl(cell).num.get());
            e->setFixedSize(40, 20);
            g->addWidget(e, i / 5, i % 5);
            // Each cell has its own slot, so Sync can enable it and the destructor can detach it
            // from its number.
            FWidgets[size_t(cell)] = e;
        }
        box->setObjectName(Text(c.name));
        return box;
    }
    if (w) w->setObjectName(Text(c.name));
    return w;
}

// Copies the whole state of the model into the widgets, whichever part changed. It runs after
// every change the model reports and after each timer tick, so it should stay cheap and must not
// write to the model.
void TFormFilter::Sync()
{
    // Setters such as setChecked and setCurrentIndex emit the same signals as the user's input.
    // While this is set, the handlers ignore them; without it each copied value would go back as a
    // new change.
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
                    // The buttons were created in the order of the items, so a button's position
                    // among the holder's radio buttons is its item's index. In an exclusive group
                    // the checked button ignores being unchecked, and the change comes from
                    // checking the new one.
                    const int i = int(w->findChildren<QRadioButton*>().indexOf(r));
                    r->setChecked(i == c.index);
                }
                break;
            case fckCombo:
                // The control is either a combo box or the gradient list, and the casts tell
                // which. The list is touched only when its row differs from the model's.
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
                // The cell's colour is read with alpha 255, so the model's is made opaque for the
                // comparison: 0x00112233 counts as 0xFF112233. A cell that already shows the
                // colour is left alone.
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
    // Starting a running QTimer begins its interval again, so a stream of changes would keep
    // pushing the tick back. It is therefore started only when idle.
    if (FModel.TimerEnabled() && !FTimerUpdate->isActive()) FTimerUpdate->start();
    if (!FModel.TimerEnabled()) FTimerUpdate->stop();
    if (FPreview) FPreview->Sync();
    FSyncing = false;
}

void TFormFilter::showEvent(QShowEvent* e)
{
    TDialogBaseForm::showEvent(e);
    // A dialog that is hidden and shown again does not start over.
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
        // Returning without the base call keeps the dialog open while the model cannot accept.
        if (!FModel.CanOK()) return;
        FModel.ButtonOK();
    }
    // Stopped after ButtonOK, because a change reported there runs Sync, which may start the timer
    // again.
    FTimerUpdate->stop();
    TDialogBaseForm::done(r);
}

int ShowFilterDialog(CFilterDialogModel& model, QWidget* parent)
{
    // The form lives on the stack, so its widgets are gone and the model's callbacks emptied by
    // the time the caller reads the model. Any result other than OK is returned as a cancel.
    TFormFilter form(model, parent);
    // Another modal loop already running shows nothing, as a cancel.
    return DoShowModal(form) == kModalOk ? kModalOk : kModalCancel;
}
