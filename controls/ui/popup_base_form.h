// The base of the program's popups: a borderless window on top of the others that closes itself on
// a click outside it, on Tab, Enter, Space (accepted) or Esc (cancelled), when the program loses
// the focus, or, when it was opened by a held mouse button, on a release after the drag-close time.
// While shown it watches the whole application through an event filter (nothing is consumed: a
// click outside closes the popup and still reaches its target) and swallows menu shortcuts; the
// filter goes on every way the popup closes, destruction included.
#pragma once

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "image/geometry.h"

// How a popup closed.
enum : int { kPopupOpen = 0, kPopupAccepted = 1, kPopupCancelled = 2 };

class TkVListView;

class TPopupBaseForm : public QWidget {
public:
    explicit TPopupBaseForm(QWidget* owner = nullptr);
    ~TPopupBaseForm() override;

    int PopupResult() const { return FPopupResult; }
    bool Down() const { return FDown; }
    bool Dragging() const { return FDragging; }
    bool DragClose() const { return FDragClose; }
    void setDragClose(bool v) { FDragClose = v; }
    uint32_t DragCloseTime() const { return FDragCloseTime; }
    void setDragCloseTime(uint32_t ms) { FDragCloseTime = ms; }

    // Shows the popup at (x, y) inside the monitor under the pointer and, with exclude, clear of it.
    virtual void ShowPopUp(int x, int y, const TRect* exclude);
    // A popup that shows a list of its opener's model: that list, and the opener's selection when
    // the popup opened.
    virtual TkVListView* PopupListView() const { return nullptr; }
    virtual int32_t PopupOldIndex() const { return -1; }
    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
    // Gives the application back its handlers, hides the popup and reports the close.
    virtual void ClosePopUp();

    std::function<void(TPopupBaseForm*)> OnPopupOpen;
    std::function<void(TPopupBaseForm*)> OnPopupClose;

    // Milliseconds of the popups' drag-close timing (tests give a clock of their own).
    static void SetClock(std::function<uint32_t()> clock);
    static uint32_t Now();

protected:
    virtual void DoPopupOpen();
    virtual void DoPopupClose();
    bool eventFilter(QObject* watched, QEvent* e) override;
    void setPopupResult(int r) { FPopupResult = r; }

private:
    void install();
    void uninstall();
    void applicationDeactivated();

    bool FInModal = false;
    int FPopupResult = kPopupOpen;
    bool FDown = false;
    bool FDragClose = false;
    bool FDragging = false;
    uint32_t FDragCloseTime = 1000;
    QPoint FLastPos{0, 0};
    uint32_t FLastTime = 0xFFFFFFFFu;
    bool FInstalled = false;
    QMetaObject::Connection FStateConnection;
};

// True while a modal window of the application is up.
bool IsModalFormShowing();
