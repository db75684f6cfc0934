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

    // The key the keymap names as the yen key of a Japanese keyboard (0 for none). It types a
    // backslash, as the ro key does, and is named by its cap instead.
    uint32_t yenKey() const { return m_yenKey; }
    void setYenKey(uint32_t code) { m_yenKey = code < kCodes ? code : 0; }

    // The virtual key of the key of code in group, qtKey and keypad as its event gives them. The
    // letter and digit keys keep their codes on every keyboard: the digit row its digits,
    // whatever it types (the French row types "&" and "é" unshifted); a letter key its
    // letter: the Latin letter it types in group, else the one it types in another group, else the
    // one at its place on a United States keyboard, a letter of another key of group never (the
    // French "," stands where the United States "m" is, and "m" is elsewhere). Any other key gets
    // what VirtualKeyFromKey gives the characters it types there, and one of another script (a
    // Russian "х") the code of its place on a United States keyboard.
    uint16_t virtualKey(uint32_t code, uint32_t group, int qtKey, bool keypad) const;

    // The window-system key (Qt::Key) that names the key of the current group carrying vk: the
    // character it types, or for a key that takes its code from elsewhere the Latin one it takes
    // it from. false when no key carries vk.
    bool keyOf(uint16_t vk, int& qtKey) const;

    // The group in force: the key names are taken from it. Read with the layout, and followed
    // while the window system reports another group locked.
    uint32_t group = 0;

private:
    // The Latin letters group types unshifted on any of its keys, bit 0 for "a".
    uint32_t lettersOf(uint32_t group) const;

    // virtualKey of a key outside the keypad, letters those of lettersOf(group); name is the
    // character that names the code, 0 where its place on a United States keyboard does.
    uint16_t keyCode(uint32_t code, uint32_t group, uint32_t letters, int qtKey, char32_t& name) const;

    std::array<std::array<SKeyChars, kCodes>, kGroups> m_keys{};
    std::array<uint16_t, kCodes> m_usPlaces{};
    uint32_t m_groups = 1;
    uint32_t m_yenKey = 0;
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
