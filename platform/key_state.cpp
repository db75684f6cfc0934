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
                // next event may be made where the last one was: a release at the press's address
                // is a new event all the same.
                const auto* k = static_cast<const QKeyEvent*>(e);
                if (k != m_last || e->type() != m_lastType)
                    TrackKeyEvent(k->key(), e->type() == QEvent::KeyPress, k->isAutoRepeat());
                m_last = k;
                m_lastType = e->type();
                break;
            }
            case QEvent::ApplicationDeactivate: ReleaseTrackedKeys(); break;
            default: break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    const QKeyEvent* m_last = nullptr;
    QEvent::Type m_lastType = QEvent::None;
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
