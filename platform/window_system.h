// The window system the program starts on. The program lays out its own windows (the tool
// palette and the panes around the document area, their places kept across starts, questions
// centred over the main window) and reads the pen through X; a Wayland client may do neither. So
// where the user has chosen no platform of the toolkit and an X display answers (XWayland on a
// Wayland desktop), the program asks for X.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The toolkit platform to ask for: "xcb" when userChoice (QT_QPA_PLATFORM) is unset or empty and
// display (DISPLAY) names an X display for which xAnswers holds; empty otherwise, which leaves the
// choice to the toolkit (the user's, or its own).
std::string ChooseWindowSystem(const char* userChoice, const char* display,
                               const std::function<bool(const char*)>& xAnswers);

// How long a display's first answer is awaited before the start is told that it waits.
constexpr int kDisplayAnswerNoticeMs = 3000;

// Told once a check has waited kDisplayAnswerNoticeMs for a display that took the connection and
// has not answered; the check waits on for as long as the display takes.
using DisplayWaitFn = std::function<void()>;

// Whether a connection to the X display opens: the server takes it and answers its first request.
bool XDisplayAnswers(const char* display, const DisplayWaitFn& waiting = {});

// Whether a Wayland compositor answers on waylandDisplay (WAYLAND_DISPLAY: a socket's name in
// runtimeDir, XDG_RUNTIME_DIR, or its absolute path; "wayland-0" when unset or empty, as the
// toolkit takes it): its socket takes a connection and the compositor answers a first request.
// A compositor that is gone, refuses, hangs up or answers with its fatal error does not.
bool WaylandDisplayAnswers(const char* waylandDisplay, const char* runtimeDir, const DisplayWaitFn& waiting = {});

// Why no window can open, for want of a display, as the start says it ("DISPLAY is not set", "the
// X display :5 does not answer", "DISPLAY is not set and the Wayland display wayland-1 does not
// answer"); empty when a display may be there. The platforms the toolkit would try are those the
// user chose (userChoice, QT_QPA_PLATFORM, a list split by ';'), else X and, where a Wayland
// display is named (waylandDisplay, WAYLAND_DISPLAY), Wayland: X may serve where xAnswers holds
// for display, Wayland where waylandAnswers holds for waylandDisplay, and any other platform is
// taken as serving. Without this the toolkit ends the program with an abort and a page of its
// own text, over ssh as anywhere.
std::string MissingDisplay(const char* userChoice, const char* display, const char* waylandDisplay,
                           const std::function<bool(const char*)>& xAnswers,
                           const std::function<bool(const char*)>& waylandAnswers);

}  // namespace platform
