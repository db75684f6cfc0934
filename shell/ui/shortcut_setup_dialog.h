// The shortcut setup dialog "ショートカットキー設定": the groups on the left, the commands of
// the chosen group with their keys on the right; a key pressed in the list is checked and shown,
// and the buttons commit, undo, add, delete, resolve a duplicate, reset, import and export. The
// main table changes only on OK.
#pragma once

#include <functional>

class CShortCutMngr;
class QWidget;

// 1 for OK (main then holds the edited table), 2 for Cancel. The table is marked active while the
// dialog runs, so that the main window leaves keys to it. confirmReset answers the reset question
// (the message box when empty).
int ShowShortCutSetup(CShortCutMngr& main, QWidget* parent, std::function<bool()> confirmReset = {});
