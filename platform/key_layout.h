// The keyboard layout in force: what each key of the keyboard types, by the window system's code
// for the key (the X key code) and the layout group. The shortcut keys take their virtual-key
// codes from it, so a binding stored by code runs from the key that carries that code on the
// user's keyboard, and the menus name that key. On the X platform it is read from the server, and
// again whenever the server's keyboard changes; elsewhere no layout is known and the keys are
// taken as the United States layout places them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/virtual_keys.h"

class QKeyEvent;
class QObject;
struct xcb_connection_t;

namespace platform {

class TKeyLayout {
public:
    static constexpr uint32_t kGroups = 4;
    static constexpr uint32_t kCodes = 256;

    // A group past the layout's own wraps round, as the X keyboard extension wraps it.
    SKeyChars chars(uint32_t code, uint32_t group) const;
    void setChars(uint32_t code, uint32_t group, SKeyChars c);
    uint32_t groups() const { return m_groups; }
    void setGroups(uint32_t n) { m_groups = n < 1 ? 1 : n > kGroups ? kGroups : n; }

    // The characters of the key of the current group that carries vk, the lowest code first;
    // false when no key does.
    bool keyOf(uint16_t vk, SKeyChars& chars) const;

    // The group in force when the layout was read: the key names are taken from it.
    uint32_t group = 0;

private:
    std::array<std::array<SKeyChars, kCodes>, kGroups> m_keys{};
    uint32_t m_groups = 1;
};

// Reads the layout of the core keyboard of an X connection; false when the server has no
// keyboard extension or no keyboard.
bool ReadXKeyLayout(xcb_connection_t* connection, TKeyLayout& layout);

// The layout in force: the one UseKeyLayout installed, else the X server's on the X platform, else
// none.
const TKeyLayout* KeyLayout();

// Installs a layout in place of the window system's; nullptr gives the window system's back.
void UseKeyLayout(std::unique_ptr<TKeyLayout> layout);

// The virtual key of a key event, by what its key types in the layout in force.
uint16_t VirtualKeyOfEvent(const QKeyEvent& e);

// fn runs, from the event loop and while context lives, after the layout in force has changed. One
// listener; a later call replaces it.
void OnKeyLayoutChange(QObject* context, std::function<void()> fn);

}  // namespace platform
