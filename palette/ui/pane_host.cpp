/*
 * Size limits and title pass from the wrapped widget to its pane, while the pane's size passes
 * back on each resize; two helpers raise a docked pane and name controls.
 */
#include "palette/ui/pane_host.h"

#include <QEvent>

#include <algorithm>

#include "controls/ui/dock_float_form.h"

TPaneHost::TPaneHost(QWidget* content, int32_t maxHeight) : FContent(content)
{
    setCaption(content->windowTitle().toStdString());
    content->setParent(this);
    // A content minimum height of 0 counts as unset, so the pane keeps its own.
    setMinimumSize(std::max(minimumWidth(), content->minimumWidth()),
                   content->minimumHeight() > 0 ? content->minimumHeight() : minimumHeight());
    if (maxHeight > 0) setMaximumHeight(maxHeight);
    setViewHeight(std::max(content->height(), content->minimumHeight()));
    content->installEventFilter(this);
    // In Qt, setParent hides a widget, so the content must be shown again.
    content->show();
}

void TPaneHost::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    FContent->setGeometry(0, 0, width(), height());
}

bool TPaneHost::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == FContent && e->type() == QEvent::WindowTitleChange)
        setCaption(FContent->windowTitle().toStdString());
    return TCustomDockView::eventFilter(watched, e);
}

void ShowDockView(TCustomDockView* v)
{
    // A null pane, or one docked in no window, is left untouched.
    TDockFloatForm* f = v ? v->DockFloatForm() : nullptr;
    if (f == nullptr) return;
    v->setDisplay(true);
    if (TDockViewManager* pane = v->DockViewManager()) {
        pane->setCollapsed(false);
        f->ShowPaneView(pane, pane->IndexOf(v));
    }
    f->ShowMM();
}

void NameControls(std::initializer_list<std::pair<QWidget*, const char*>> controls)
{
    // Null controls are skipped; names are read as Latin-1.
    for (const auto& [w, name] : controls)
        if (w) w->setObjectName(QString::fromLatin1(name));
}
