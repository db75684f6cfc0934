// The common message boxes besides the warning (shell/warning.h): information, confirmations and
// the deferred warning. The user interface installs the real boxes; until then, and in render or
// viewer mode where nobody may be asked, the headless forms answer at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Modal results of the confirmation boxes.
enum : int { mrOK = 1, mrYes = 6, mrNo = 7, mrCancel = 2 };

enum class eConfirmButtons { cbYesNo, cbYesNoCancel, cbOKCancel };

// Headless: the text goes to stdout (render and viewer mode: nothing).
void ShowInfoMessage(std::string_view text);
// Headless: nobody can answer, so the cautious answer is given (No, or Cancel when offered).
int ConfirmMessage(std::string_view text, eConfirmButtons buttons);
int ConfirmYesNoCancel(std::string_view text);

// The caption of every warning box: the word for a warning and the program's title, "警告 (Kestrova 5.5)".
std::string WarningCaption();

using InfoBoxFn = std::function<void(std::string_view text)>;
using ConfirmBoxFn = std::function<int(std::string_view text, eConfirmButtons buttons)>;
void SetInfoBox(InfoBoxFn box);
void SetConfirmBox(ConfirmBoxFn box);

// A warning raised where no box may open yet (before the main window exists, or off the message
// flow): kept until the main window shows the queued texts with FlushDeferredWarnings. False when
// the text could not be kept.
bool postMsgWarningOut(std::string_view text);
// Shows every queued warning through ShowWarningMessage, oldest first; returns how many.
int FlushDeferredWarnings();
