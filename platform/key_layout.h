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

    // The code of the key at the place of code on a United States keyboard (read from the key's
    // name in the keymap: "AC01" is where A is); 0 for a place that keyboard does not have.
    uint16_t usPlace(uint32_t code) const { return code < kCodes ? m_usPlaces[code] : 0; }
    void setUsPlace(uint32_t code, uint16_t vk);

    // The virtual key of the key of code in group, qtKey and keypad as its event gives them: what
    // VirtualKeyFromKey gives the characters it types there. A key that types a letter or a digit
    // of another script (every letter of a Russian keyboard) keeps the code of its Latin letter or
    // digit, as the letter and digit keys keep theirs on every keyboard: the code of the one it
    // types in another group, else the code of its place on a United States keyboard.
    uint16_t virtualKey(uint32_t code, uint32_t group, int qtKey, bool keypad) const;

    // The window-system key (Qt::Key) that names the key of the current group carrying vk: the
    // character it types, or for a key of another script the Latin one it takes its code from.
    // false when no key carries vk.
    bool keyOf(uint16_t vk, int& qtKey) const;

    // The group in force: the key names are taken from it. Read with the layout, and followed
    // while the window system reports another group locked.
    uint32_t group = 0;

private:
    // The Latin key the key of code stands for in group when it types another script's letter or
    // digit; false for any other key.
    bool latinOf(uint32_t code, uint32_t group, SKeyChars& latin, uint16_t& vk) const;

    std::array<std::array<SKeyChars, kCodes>, kGroups> m_keys{};
    std::array<uint16_t, kCodes> m_usPlaces{};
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
