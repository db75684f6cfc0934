#include "platform/window_system.h"

#include <xcb/xcb.h>

namespace platform {

std::string ChooseWindowSystem(const char* userChoice, const char* display,
                               const std::function<bool(const char*)>& xAnswers)
{
    if (userChoice != nullptr && *userChoice != '\0') return {};
    if (display == nullptr || *display == '\0' || !xAnswers(display)) return {};
    return "xcb";
}

std::string MissingDisplay(const char* userChoice, const char* display, const char* waylandDisplay,
                           const std::function<bool(const char*)>& xAnswers)
{
    const bool chosen = userChoice != nullptr && *userChoice != '\0';
    if (chosen && std::string(userChoice) != "xcb") return {};
    const bool named = display != nullptr && *display != '\0';
    if (named && xAnswers(display)) return {};
    // The toolkit takes a Wayland display of its own accord only where nobody chose X.
    if (!chosen && waylandDisplay != nullptr && *waylandDisplay != '\0') return {};
    return named ? std::string("the X display ") + display + " does not answer" : "DISPLAY is not set";
}

bool XDisplayAnswers(const char* display)
{
    if (display == nullptr || *display == '\0') return false;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const bool open = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return open;
}

}  // namespace platform
