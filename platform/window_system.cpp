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

bool XDisplayAnswers(const char* display)
{
    if (display == nullptr || *display == '\0') return false;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const bool open = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return open;
}

}  // namespace platform
