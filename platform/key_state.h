// The key state the program reads at its decisions (the combine mode of a selection, the temporary
// tools): Shift, Ctrl and Alt as the window system reports them at that moment, Space as the
// application's own key events leave it. The main window installs QueryKeyState as the core's
// key-state query, which otherwise answers "no key held".
#pragma once

#include <cstdint>

class QObject;

namespace platform {

// Watches every key event of the application (once; later calls do nothing). Needs a running
// QCoreApplication.
void InstallKeyStateTracker();

// Space is held: pressed and not yet released. The window system repeats a held key as release
// and press pairs marked as repeats; those releases do not end the hold.
bool SpaceHeld();
// Forgets a held Space (focus moved to another program, where its release goes unseen).
void ReleaseTrackedKeys();

// One key event as the tracker sees it (what its event filter passes on).
void TrackKeyEvent(int qtKey, bool press, bool autoRepeat);

// The query the core calls: virtual keys 0x10 Shift, 0x11 Ctrl, 0x12 Alt, 0x20 Space.
bool QueryKeyState(int32_t vk);

}  // namespace platform
