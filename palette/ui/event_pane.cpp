/*
 * Shows the event log in a dock pane and lets the user choose its length. The length lives in the
 * application profile: the constructor reads it from there, and LogCapacity writes it back after
 * the dialog is accepted. Events come in through AppendEvent and go straight to the list, which
 * holds the rows.
 */
#include "palette/ui/event_pane.h"

#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <cmath>

#include "base/profile.h"
#include "controls/ui/event_list_view.h"
#include "controls/ui/num_edits.h"

TFormLogCount::TFormLogCount(QWidget* parent) : TFormValue(parent)
{
    setObjectName(QStringLiteral("FormLogCount"));
    setWindowTitle(QString::fromUtf8("ログの表示数"));
    StaticValue()->setText(QString::fromUtf8("表示数(&L)"));
    StaticValueUnit()->setText(QString::fromUtf8("行"));
    EdtValue()->setFormatString("%1.0f");
    TNumMngr& n = NumValue();
    n.SetValues(nullptr, 10.0f, 0.0f, float(TEventListView::kMaxCapacity));
    n.setValueDefault(10.0f);
}

bool ShowLogCountDialog(int32_t& count, QWidget* parent)
{
    TFormLogCount dlg(parent);
    // An out-of-range count is brought to the nearest limit for display, so -1 opens as 0. The
    // caller's count changes only on OK; a cancel leaves it as it was, even if out of range.
    dlg.NumValue().setValue(float(std::clamp(count, 0, TEventListView::kMaxCapacity)));
    if (dlg.showModal() != kModalOk) return false;
    count = dlg.RoundedValue();
    return true;
}

TEventPane::TEventPane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("イベント");
    setViewHeight(80);
    FList = new TEventListView(this);
    FList->setGeometry(0, 0, 210, 80);
    FList->setObjectName(QStringLiteral("FLstEvent"));
    // A negative stored length (none stored yet) is the log's default of five rows, which the
    // profile then keeps: playback logs only while the profile's length is positive.
    int32_t& stored = AppProfile().EventCapacity;
    if (stored < 0) stored = 5;
    FList->setCapacity(stored);
    FList->setCanAppend(true);

    auto* menu = new QMenu(this);
    FMenuClearLog = menu->addAction(QString::fromUtf8("ログを消去(&D)"));
    QObject::connect(FMenuClearLog, &QAction::triggered, this, [this] { FList->Clear(); });
    FMenuLogCapacity = menu->addAction(QString::fromUtf8("ログの表示数(&C)..."));
    QObject::connect(FMenuLogCapacity, &QAction::triggered, this, [this] { LogCapacity(); });
    // Rows arrive between openings, so the clear entry is set each time the menu is about to show.
    QObject::connect(menu, &QMenu::aboutToShow, this,
                     [this] { FMenuClearLog->setEnabled(FList->GetItemCount() > 0); });
    SetPopupMenu(menu);
}

void TEventPane::AppendEvent(TEventCode code) { FList->AppendItem(code); }

void TEventPane::LogCapacity()
{
    // n starts as the present capacity, so the dialog opens on it; a set askCount takes the
    // dialog's place and follows the same contract, true to accept n.
    int32_t n = FList->Capacity();
    const bool ok = askCount ? askCount(n) : ShowLogCountDialog(n, window());
    if (!ok) return;
    FList->setCapacity(n);
    // Read back from the list instead of taken from n, so the profile holds the capacity the list
    // really has.
    AppProfile().EventCapacity = FList->Capacity();
}

void TEventPane::resizeEvent(QResizeEvent* e)
{
    // The base class handles the resize first, then the list is fitted: a height of 80 gives it
    // 64, and a pane of 16 or less still leaves it one pixel.
    TCustomDockView::resizeEvent(e);
    // The log keeps the band at the foot that the other panes give their buttons.
    FList->setGeometry(0, 0, width(), std::max(1, height() - 16));
}
