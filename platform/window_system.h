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

// Whether a connection to the X display opens.
bool XDisplayAnswers(const char* display);

// Why no window can open, for want of a display, as the start says it ("DISPLAY is not set", "the
// X display :5 does not answer"); empty when a display may be there: an X display answers, a
// Wayland display (waylandDisplay, WAYLAND_DISPLAY) is named, or the user chose a platform of the
// toolkit other than X. Without this the toolkit ends the program with an abort and a page of its
// own text, over ssh as anywhere.
std::string MissingDisplay(const char* userChoice, const char* display, const char* waylandDisplay,
                           const std::function<bool(const char*)>& xAnswers);

}  // namespace platform
