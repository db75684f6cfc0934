// The base of the library's owner-drawn controls: a widget that paints an offscreen image, can be
// made read-only (it then ignores the mouse), and keeps at most one of its siblings in a hover
// look. The hover rules are the library's: a control takes the hover on enter only while no other
// control holds the mouse, and tells its siblings to drop theirs.
#pragma once

#include <QWidget>

#include <functional>

class TGraphicControl : public QWidget {
public:
    explicit TGraphicControl(QWidget* parent = nullptr);

    bool ReadOnly() const { return FReadOnly; }
    virtual void setReadOnly(bool v);

    // Visible, enabled and not read-only.
    bool CanTakeMouse() const;
    // On enter: CanTakeMouse and no control holds the mouse; when so, the siblings lose their
    // hover first.
    bool BeginMouseHover();
    // On leave: the same test, without telling anyone.
    bool EndMouseHover() const;
    // On a move: CanTakeMouse (the mouse may be held); the siblings lose their hover.
    bool ClaimMouseHover();

    // The library's enter and leave notifications; a sibling's BeginMouseHover sends the leave.
    virtual void MouseEnterNotify() {}
    virtual void MouseLeaveNotify() {}

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

protected:
    // The library's controls take the presses they get: a press does not travel on to the parent.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    // Sends the leave notification to every other control of the parent, last to first.
    void LeaveSiblings();

private:
    bool FReadOnly = false;
};
