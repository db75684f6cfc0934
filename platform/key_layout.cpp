#include "platform/key_layout.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>

namespace platform {

namespace {

// The kinds of the keyboard extension's events that tell of a new keymap (its protocol's numbers;
// the extension's own C header does not compile as C++).
enum : uint8_t { kXkbNewKeyboardNotify = 0, kXkbMapNotify = 1 };

// Drops the layout read from the server when the server's keyboard changes (another keyboard, a
// new layout set), so that the next key reads it again.
class TLayoutWatcher final : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;
    uint8_t xkbFirstEvent = 0;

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
    if (xkbFirstEvent != 0 && kind == xkbFirstEvent) {
        // Every event of the keyboard extension names its kind in its second byte.
        const uint8_t xkbType = e->pad0;
        changed = xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify;
    }
    if (changed) {
        State().serverRead = false;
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

bool ReadLayout(xcb_connection_t* connection, TKeyLayout& layout, uint8_t& firstEvent)
{
    if (connection == nullptr ||
        !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr))
        return false;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) return false;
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
    if (!ReadLayout(x11->connection(), *layout, firstEvent)) return nullptr;
    SLayoutState& s = State();
    if (!s.watcher) {
        s.watcher = new TLayoutWatcher(app);
        app->installNativeEventFilter(s.watcher.data());
    }
    s.watcher->xkbFirstEvent = firstEvent;
    return layout;
}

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

bool TKeyLayout::keyOf(uint16_t vk, SKeyChars& found) const
{
    for (const SKeyChars& c : m_keys[group % m_groups])
        if (c.plain != 0 && VirtualKeyFromKey(QtKeyOfChar(c.plain), false, c) == vk) {
            found = c;
            return true;
        }
    return false;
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
    return VirtualKeyFromKey(e.key(), keypad, layout->chars(code, (e.nativeModifiers() >> 13) & 3));
}

bool QtKeyOnLayout(uint16_t vk, int& qtKey, bool& keypad)
{
    // Letters, digits, the keypad and the named keys keep their places on every layout; the
    // symbol keys move.
    if (vk >= vkOem1 && vk <= vkOem102) {
        const TKeyLayout* layout = KeyLayout();
        SKeyChars c;
        if (layout && layout->keyOf(vk, c)) {
            qtKey = QtKeyOfChar(c.plain);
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
