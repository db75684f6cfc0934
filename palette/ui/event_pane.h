// The palette's event pane: the log of the events just played (TEventListView), with its menu to
// clear the log and to set how many rows it keeps. The count dialog that menu opens is here too.
#pragma once

#include <functional>

#include "controls/ui/dock_view.h"
#include "palette/ui/value_dialog.h"
#include "events/event_code.h"

class QAction;
class TEventListView;

// "ログの表示数": how many rows the event log keeps, 0 to 50.
class TFormLogCount : public TFormValue {
public:
    explicit TFormLogCount(QWidget* parent = nullptr);
};
// On OK count takes the value.
bool ShowLogCountDialog(int32_t& count, QWidget* parent);

class TEventPane : public TCustomDockView {
public:
    explicit TEventPane(QWidget* parent = nullptr);

    TEventListView* List() const { return FList; }
    QAction* MenuClearLog() const { return FMenuClearLog; }
    QAction* MenuLogCapacity() const { return FMenuLogCapacity; }
    // Logs one event kind (nothing while the log keeps no rows).
    void AppendEvent(TEventCode code);
    // The count dialog (tests answer it); ShowLogCountDialog unless set.
    std::function<bool(int32_t& count)> askCount;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void LogCapacity();

    TEventListView* FList = nullptr;
    QAction* FMenuClearLog = nullptr;
    QAction* FMenuLogCapacity = nullptr;
};
