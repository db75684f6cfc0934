#include "platform/key_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include <atomic>

#include "platform/virtual_keys.h"

namespace platform {

namespace {

std::atomic<bool> g_space{false};

class TKeyStateTracker final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                // The same event reaches the filter once per widget it travels through; only the
                // first delivery counts, which is the one to the focus widget or the window. The
                // window system makes every key event where it made the last one, so the address
                // alone does not tell them apart: a Space release right after another key's
                // release sits where that one sat. Two events alike in all else change nothing
                // the second time, unless the keys were forgotten in between.
                const auto* k = static_cast<const QKeyEvent*>(e);
                const SSeen seen{k, e->type(), k->key(), k->isAutoRepeat()};
                if (seen != m_last) TrackKeyEvent(k->key(), e->type() == QEvent::KeyPress, k->isAutoRepeat());
                m_last = seen;
                break;
            }
            case QEvent::ApplicationDeactivate:
                ReleaseTrackedKeys();
                m_last = {};
                break;
            default: break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    struct SSeen {
        const QKeyEvent* at = nullptr;
        QEvent::Type type = QEvent::None;
        int key = 0;
        bool autoRepeat = false;
        bool operator==(const SSeen&) const = default;
    };
    SSeen m_last;
};

TKeyStateTracker* g_tracker = nullptr;

}  // namespace

void TrackKeyEvent(int qtKey, bool press, bool autoRepeat)
{
    if (qtKey != Qt::Key_Space) return;
    if (press)
        g_space.store(true);
    else if (!autoRepeat)
        g_space.store(false);
}

bool SpaceHeld() { return g_space.load(); }

void ReleaseTrackedKeys() { g_space.store(false); }

bool QueryKeyState(int32_t vk)
{
    if (vk == vkSpace) return SpaceHeld();
    if (vk != vkShift && vk != vkControl && vk != vkMenu) return false;
    if (QGuiApplication::instance() == nullptr) return false;
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    switch (vk) {
        case vkShift: return m & Qt::ShiftModifier;
        case vkControl: return m & Qt::ControlModifier;
        default: return m & Qt::AltModifier;
    }
}

void InstallKeyStateTracker()
{
    if (g_tracker != nullptr || QCoreApplication::instance() == nullptr) return;
    g_tracker = new TKeyStateTracker(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_tracker);
}

}  // namespace platform
