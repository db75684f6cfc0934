#include "platform/key_layout.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <string_view>

namespace platform {

namespace {

// The kinds of the keyboard extension's events that tell of a new keymap or a new state (its
// protocol's numbers; the extension's own C header does not compile as C++).
enum : uint8_t { kXkbNewKeyboardNotify = 0, kXkbMapNotify = 1, kXkbStateNotify = 2 };

// Where a state event of the keyboard extension keeps the device it is about and the group in
// force (its protocol's byte offsets).
constexpr size_t kStateDeviceByte = 8, kStateGroupByte = 13;

// Drops the layout read from the server when the server's keyboard changes (another keyboard, a
// new layout set), so that the next key reads it again, and follows the group its keyboard has
// locked (another layout chosen of those it holds).
class TLayoutWatcher final : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;
    uint8_t xkbFirstEvent = 0;
    int32_t device = -1;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;
};

struct SLayoutState {
    std::unique_ptr<TKeyLayout> installed;
    std::unique_ptr<TKeyLayout> server;
    bool serverRead = false;
    QPointer<TLayoutWatcher> watcher;
    QPointer<QObject> context;
    std::function<void()> listener;
    bool notifyPending = false;
};

SLayoutState& State()
{
    static SLayoutState s;
    return s;
}

void NotifyChange()
{
    SLayoutState& s = State();
    if (!s.listener || !s.context || s.notifyPending) return;
    // The server reports one change as several events: the listener runs once, after them.
    s.notifyPending = true;
    QTimer::singleShot(0, s.context.data(), [] {
        SLayoutState& st = State();
        st.notifyPending = false;
        if (st.listener) st.listener();
    });
}

bool TLayoutWatcher::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7F;
    bool changed = kind == XCB_MAPPING_NOTIFY;
    SLayoutState& s = State();
    if (xkbFirstEvent != 0 && kind == xkbFirstEvent) {
        // Every event of the keyboard extension names its kind in its second byte.
        const uint8_t xkbType = e->pad0;
        changed = xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify;
        if (xkbType == kXkbStateNotify && s.serverRead && s.server) {
            // The keys follow the group by their own state; the names the menus show follow it here.
            const auto* bytes = static_cast<const uint8_t*>(message);
            const uint32_t group = bytes[kStateGroupByte] % s.server->groups();
            if (bytes[kStateDeviceByte] == device && group != s.server->group) {
                s.server->group = group;
                if (!s.installed) NotifyChange();
            }
        }
    }
    if (changed) {
        s.serverRead = false;
        NotifyChange();
    }
    return false;
}

template <typename T, void (*Free)(T*)>
struct SXkbFree {
    void operator()(T* p) const { Free(p); }
};
using TXkbContext = std::unique_ptr<xkb_context, SXkbFree<xkb_context, xkb_context_unref>>;
using TXkbKeymap = std::unique_ptr<xkb_keymap, SXkbFree<xkb_keymap, xkb_keymap_unref>>;
using TXkbState = std::unique_ptr<xkb_state, SXkbFree<xkb_state, xkb_state_unref>>;

// The code of each key of a United States keyboard by its name in a keymap: the four rows of
// letters and digits key by key from the left, then the symbol keys one by one.
uint16_t UsPlaceOfKeyName(const char* name)
{
    static constexpr struct {
        const char* row;
        const char* keys;
    } kRows[] = {{"AE", "1234567890"}, {"AD", "QWERTYUIOP"}, {"AC", "ASDFGHJKL"}, {"AB", "ZXCVBNM"}};
    static constexpr struct {
        const char* name;
        uint16_t vk;
    } kKeys[] = {
        {"TLDE", vkOem3}, {"AE11", vkOemMinus}, {"AE12", vkOemPlus}, {"AD11", vkOem4}, {"AD12", vkOem6},
        {"AC10", vkOem1}, {"AC11", vkOem7},     {"BKSL", vkOem5},    {"AC12", vkOem5}, {"AB08", vkOemComma},
        {"AB09", vkOemPeriod}, {"AB10", vkOem2}, {"LSGT", vkOem102},
        {"KPMU", vkMultiply}, {"KPSU", vkSubtract}, {"KPAD", vkAdd}, {"KPDV", vkDivide},
    };
    if (name == nullptr) return 0;
    const std::string_view n(name);
    for (const auto& k : kKeys)
        if (n == k.name) return k.vk;
    if (n.size() != 4 || n[2] < '0' || n[2] > '9' || n[3] < '0' || n[3] > '9') return 0;
    const size_t place = size_t((n[2] - '0') * 10 + (n[3] - '0'));
    for (const auto& r : kRows)
        if (n.substr(0, 2) == r.row && place >= 1 && place <= std::string_view(r.keys).size())
            return uint16_t(r.keys[place - 1]);
    return 0;
}

bool ReadLayout(xcb_connection_t* connection, TKeyLayout& layout, uint8_t& firstEvent, int32_t* deviceId = nullptr)
{
    if (connection == nullptr ||
        !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr))
        return false;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) return false;
    if (deviceId) *deviceId = device;
    // The keymap comes whole from the server: no include files, no names from the environment.
    const TXkbContext context(xkb_context_new(xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                                XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
    if (!context) return false;
    const TXkbKeymap keymap(
        xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return false;
    const TXkbState now(xkb_x11_state_new_from_device(keymap.get(), connection, device));
    const TXkbState probe(xkb_state_new(keymap.get()));
    if (!probe) return false;
    const xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_SHIFT);
    const xkb_mod_mask_t shift = shiftIndex == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t(1) << shiftIndex;

    layout = TKeyLayout();
    layout.setGroups(xkb_keymap_num_layouts(keymap.get()));
    if (now) layout.group = xkb_state_serialize_layout(now.get(), XKB_STATE_LAYOUT_EFFECTIVE) % layout.groups();
    const xkb_keycode_t low = xkb_keymap_min_keycode(keymap.get());
    const xkb_keycode_t high = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap.get()), TKeyLayout::kCodes - 1);
    for (xkb_keycode_t code = low; code <= high; ++code) {
        const char* name = xkb_keymap_key_get_name(keymap.get(), code);
        layout.setUsPlace(code, UsPlaceOfKeyName(name));
        if (name != nullptr && std::string_view(name) == "AE13") layout.setYenKey(code);
    }
    for (uint32_t g = 0; g < layout.groups(); ++g)
        for (xkb_keycode_t code = low; code <= high; ++code) {
            // What the key types with the group locked and no modifier, then with Shift alone.
            xkb_state_update_mask(probe.get(), 0, 0, 0, 0, 0, g);
            const xkb_keysym_t plain = xkb_state_key_get_one_sym(probe.get(), code);
            xkb_state_update_mask(probe.get(), shift, 0, 0, 0, 0, g);
            const xkb_keysym_t shifted = xkb_state_key_get_one_sym(probe.get(), code);
            layout.setChars(code, g, {xkb_keysym_to_utf32(plain), xkb_keysym_to_utf32(shifted)});
        }
    return true;
}

// The layout of the X server the application runs on; none on another platform.
std::unique_ptr<TKeyLayout> ReadServerLayout()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr) return nullptr;
    auto layout = std::make_unique<TKeyLayout>();
    uint8_t firstEvent = 0;
    int32_t device = -1;
    if (!ReadLayout(x11->connection(), *layout, firstEvent, &device)) return nullptr;
    SLayoutState& s = State();
    if (!s.watcher) {
        s.watcher = new TLayoutWatcher(app);
        app->installNativeEventFilter(s.watcher.data());
    }
    s.watcher->xkbFirstEvent = firstEvent;
    s.watcher->device = device;
    return layout;
}

// The bit of a Latin letter, either case, in a set of letters: bit 0 for "a".
uint32_t LetterBit(char32_t c) { return uint32_t(1) << ((c | 0x20) - U'a'); }

}  // namespace

SKeyChars TKeyLayout::chars(uint32_t code, uint32_t group) const
{
    if (code >= kCodes) return {};
    return m_keys[group % m_groups][code];
}

void TKeyLayout::setChars(uint32_t code, uint32_t group, SKeyChars c)
{
    if (code < kCodes && group < kGroups) m_keys[group][code] = c;
}

void TKeyLayout::setUsPlace(uint32_t code, uint16_t vk)
{
    if (code < kCodes) m_usPlaces[code] = vk;
}

uint32_t TKeyLayout::lettersOf(uint32_t g) const
{
    uint32_t letters = 0;
    for (uint32_t code = 0; code < kCodes; ++code)
        if (const char32_t c = chars(code, g).plain; IsLatinLetter(c)) letters |= LetterBit(c);
    return letters;
}

uint16_t TKeyLayout::keyCode(uint32_t code, uint32_t g, uint32_t letters, int qtKey, char32_t& name) const
{
    const SKeyChars c = chars(code, g);
    const uint16_t place = usPlace(code);
    name = c.plain;
    if (IsLatinLetter(c.plain)) return VirtualKeyFromKey(QtKeyOfChar(c.plain), false, c);
    if (place >= vk0 && place <= vk9) {
        name = place;
        return place;
    }
    // A letter key types its letter in another group, or stands at its place; where this group
    // types that letter on another key, that key has the code and this one keeps what it types.
    // The groups count in order: with a Russian group in force beside a United States and a
    // French one, the Cyrillic "й" is the United States "q".
    for (uint32_t other = 0; other < m_groups; ++other)
        if (const char32_t l = chars(code, other).plain; IsLatinLetter(l) && (letters & LetterBit(l)) == 0) {
            name = l;
            return VirtualKeyFromKey(QtKeyOfChar(l), false, chars(code, other));
        }
    if (place >= vkA && place <= vkZ && (letters & LetterBit(U'a' + (place - vkA))) == 0) {
        name = U'a' + (place - vkA);
        return place;
    }
    if (IsOtherScriptChar(c.plain)) {
        name = 0;
        return place;
    }
    return VirtualKeyFromKey(qtKey, false, c);
}

uint16_t TKeyLayout::virtualKey(uint32_t code, uint32_t g, int qtKey, bool keypad) const
{
    // The keypad's operator keys are taken by their places: with Ctrl and Alt held an X keymap
    // hands them over as keys of the server's own (the video modes, the grabs) that type nothing.
    if (const uint16_t place = usPlace(code); place >= vkMultiply && place <= vkDivide) return place;
    if (keypad) return VirtualKeyFromKey(qtKey, true, chars(code, g));
    char32_t name = 0;
    return keyCode(code, g, lettersOf(g), qtKey, name);
}

bool TKeyLayout::keyOf(uint16_t vk, int& qtKey) const
{
    // A layout lists keys its keyboard may not have: a Japanese one keeps the key beside the left
    // Shift of a 105-key keyboard, typing "<" and ">", as well as the ro key of its own keyboard,
    // typing "\" and "_", and both carry VK_OEM_102. The key that types the very pair its code
    // stands for is the keyboard's own and names the code; otherwise the lowest code does.
    const uint32_t letters = lettersOf(group);
    bool found = false, foundPair = false;
    for (uint32_t code = 0; code < kCodes && !foundPair; ++code) {
        const SKeyChars c = chars(code, group);
        if (c.plain == 0) continue;
        char32_t name = 0;
        if (keyCode(code, group, letters, QtKeyOfChar(c.plain), name) != vk) continue;
        const bool pair = name == c.plain && IsPairKey(c);
        if (found && !pair) continue;
        int key = 0;
        bool keypad = false;
        if (code == m_yenKey)
            key = Qt::Key_yen;
        else if (name != 0)
            key = QtKeyOfChar(name);
        else if (!QtKeyFromVirtualKey(vk, key, keypad))
            continue;
        qtKey = key;
        found = true;
        foundPair = pair;
    }
    return found;
}

bool ReadXKeyLayout(xcb_connection_t* connection, TKeyLayout& layout)
{
    uint8_t firstEvent = 0;
    return ReadLayout(connection, layout, firstEvent);
}

const TKeyLayout* KeyLayout()
{
    SLayoutState& s = State();
    if (s.installed) return s.installed.get();
    if (!s.serverRead) {
        s.server = ReadServerLayout();
        s.serverRead = true;
    }
    return s.server.get();
}

void UseKeyLayout(std::unique_ptr<TKeyLayout> layout)
{
    State().installed = std::move(layout);
    NotifyChange();
}

uint16_t VirtualKeyOfEvent(const QKeyEvent& e)
{
    const bool keypad = e.modifiers() & Qt::KeypadModifier;
    const TKeyLayout* layout = KeyLayout();
    const uint32_t code = e.nativeScanCode();
    if (layout == nullptr || code == 0 || code >= TKeyLayout::kCodes) return VirtualKeyFromQt(e.key(), keypad);
    // The X state of a key event keeps its layout group in bits 13 and 14.
    return layout->virtualKey(code, (e.nativeModifiers() >> 13) & 3, e.key(), keypad);
}

bool QtKeyOnLayout(uint16_t vk, int& qtKey, bool& keypad)
{
    // Letters, digits, the keypad and the named keys keep their places on every layout; the
    // symbol keys move.
    if (vk >= vkOem1 && vk <= vkOem102) {
        const TKeyLayout* layout = KeyLayout();
        if (layout && layout->keyOf(vk, qtKey)) {
            keypad = false;
            return true;
        }
    }
    return QtKeyFromVirtualKey(vk, qtKey, keypad);
}

void OnKeyLayoutChange(QObject* context, std::function<void()> fn)
{
    SLayoutState& s = State();
    s.context = context;
    s.listener = std::move(fn);
    s.notifyPending = false;
}

}  // namespace platform
