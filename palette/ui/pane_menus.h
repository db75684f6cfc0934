// The menus of the palette's panes. The layer and mask panes' menus carry the main window's
// layer and mask commands: each item shows its command's caption, is enabled and checked as the
// command is when the menu opens and runs it, while the shortcut stays shown on the main menu only.
// The ruler pane's menu runs the ruler commands under captions of its own; each list pane's menu
// ends with the layouts its list offers.
#pragma once

#include <functional>

class QAction;
class QMenu;
class QWidget;
class TLayerPane;
class TMaskPane;
class TRulerPane;
struct SPaneHooks;

// A pane menu whose opening first refreshes the state of the commands its items show.
QMenu* NewPaneMenu(QWidget* owner, const SPaneHooks& hooks);
// An item of top (or of a submenu of it: where) that stands for the named command; caption, when
// given, replaces the command's own. after runs once the command has.
QAction* AddCommandItem(QMenu* top, QMenu* where, const SPaneHooks& hooks, const char* command,
                        const char* caption = nullptr, std::function<void()> after = {});

// The layer and mask panes' menus bound to the main window's commands, and the ruler pane's menu.
void AttachMenuAction(TLayerPane& layers, TMaskPane& masks, const SPaneHooks& hooks);
void BuildRulerMenu(TRulerPane& rulers, const SPaneHooks& hooks);
