/*
 * Routes information, confirmations and deferred warnings to boxes the user interface installs, or
 * answers without one. The installed functions and the warning queue share one lock, held only
 * while they are set, copied or swapped and not while a box is open. Outside interactive mode the
 * information and confirmation calls return before they look for a box.
 */
#include "base/message_boxes.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

struct BoxState {
  std::mutex lock;
  InfoBoxFn info;
  ConfirmBoxFn confirm;
  std::deque<std::string> deferred;
};

BoxState& State() {
  static BoxState s;
  return s;
}

bool Unattended() { return GetWarningMode() != eWarningMode::wmInteractive; }

}  // namespace

std::string WarningCaption() {
  return FormatText("%s (%s)", LoadResString(rsWarning), LoadResString(rsAppTitle));
}

void SetInfoBox(InfoBoxFn box) {
  std::lock_guard g(State().lock);
  State().info = std::move(box);
}

void SetConfirmBox(ConfirmBoxFn box) {
  std::lock_guard g(State().lock);
  State().confirm = std::move(box);
}

void ShowInfoMessage(std::string_view text) {
  if (Unattended()) return;
  InfoBoxFn box;
  {
    std::lock_guard g(State().lock);
    // Copied out so that the call runs unlocked: a box that itself posts a warning or installs a
    // box would otherwise lock the same non-recursive mutex twice.
    box = State().info;
  }
  if (box) box(text);
  else std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
}

int ConfirmMessage(std::string_view text, eConfirmButtons buttons) {
  const int cautious = buttons == eConfirmButtons::cbYesNo ? mrNo : mrCancel;
  if (Unattended()) return cautious;
  ConfirmBoxFn box;
  {
    std::lock_guard g(State().lock);
    box = State().confirm;
  }
  return box ? box(text, buttons) : cautious;
}

int ConfirmYesNoCancel(std::string_view text) { return ConfirmMessage(text, eConfirmButtons::cbYesNoCancel); }

bool postMsgWarningOut(std::string_view text) {
  try {
    std::lock_guard g(State().lock);
    State().deferred.emplace_back(text);
    return true;
  } catch (...) {
    return false;
  }
}

int FlushDeferredWarnings() {
  std::deque<std::string> queued;
  {
    std::lock_guard g(State().lock);
    // Taking the whole queue at once lets a warning posted while these are shown join a fresh
    // queue, which waits for the next flush.
    queued.swap(State().deferred);
  }
  for (const std::string& text : queued) ShowWarningMessage(text);
  return static_cast<int>(queued.size());
}
