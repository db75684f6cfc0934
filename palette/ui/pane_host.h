// A dock pane around a widget that was built on its own (the option view, the colour pane): the
// widget fills the pane, its minimum size is the pane's, and its window title is the pane's tab
// caption, so the option view's tool name shows on its tab.
#pragma once

#include <initializer_list>
#include <utility>

#include "controls/ui/dock_view.h"

class TPaneHost : public TCustomDockView {
public:
    // maxHeight 0 leaves the height free; the content is taken as a child.
    TPaneHost(QWidget* content, int32_t maxHeight = 0);
    QWidget* Content() const { return FContent; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* FContent;
};

// Brings a pane forward: its window shown, its tab the displayed one of an expanded pane.
void ShowDockView(TCustomDockView* v);

// Gives a pane's or frame's controls the names they are known by (each control, its name).
void NameControls(std::initializer_list<std::pair<QWidget*, const char*>> controls);
