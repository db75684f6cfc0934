/*
 * Maps a Ctrl key without a Latin letter to the letter at its physical place and offers that to
 * the focused editing field. The application-wide filter works in two steps: it accepts the
 * shortcut override so that the press reaches the field, then replaces that press with one
 * carrying the Latin key. Both steps first probe the field to see whether it wants the key.
 */
#include "controls/ui/field_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "platform/key_layout.h"

namespace {

bool Wants(QWidget* w, int key, const QKeyEvent& k)
{
    QKeyEvent probe(QEvent::ShortcutOverride, key, k.modifiers(), k.nativeScanCode(), k.nativeVirtualKey(),
                    k.nativeModifiers(), k.text(), k.isAutoRepeat(), k.count());
    // Starts the probe as refused, so an accepted result can come only from the field's own
    // handling.
    probe.ignore();
    // Straight to the field: through the application the probe would pass every filter again.
    static_cast<QObject*>(w)->event(&probe);
    return probe.isAccepted();
}

// Takes the keys at the field with the keyboard, the first widget a key is offered to.
class TFieldKeysByPlace final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const QEvent::Type type = e->type();
        if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        auto* k = static_cast<QKeyEvent*>(e);
        const int latin = LatinLetterAtPlace(*k);
        // The cheap tests run first; the field is probed only when it has the focus and the key
        // has a Latin place.
        if (latin == 0 || w != QApplication::focusWidget() || !IsEditingField(w) || !Wants(w, latin, *k))
            return false;
        if (type == QEvent::ShortcutOverride) {
            // The press that follows comes to the field, where it is handed over as the Latin key.
            e->accept();
            return true;
        }
        QKeyEvent press(QEvent::KeyPress, latin, k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(),
                        k->nativeModifiers(), QString(), k->isAutoRepeat(), k->count());
        // This press passes through the same filter again, but its key is now A to Z, so
        // LatinLetterAtPlace returns 0 and it goes on to the field without looping.
        QCoreApplication::sendEvent(w, &press);
        return true;
    }
};

}  // namespace

int LatinLetterAtPlace(const QKeyEvent& k)
{
    if (!(k.modifiers() & Qt::ControlModifier) || (k.key() >= Qt::Key_A && k.key() <= Qt::Key_Z)) return 0;
    const uint16_t vk = platform::VirtualKeyOfEvent(k);
    // Both ranges run in alphabetical order, so the offset carries over: vkA + 2 gives Qt::Key_C.
    return vk >= platform::vkA && vk <= platform::vkZ ? Qt::Key_A + (vk - platform::vkA) : 0;
}

bool IsEditingField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

bool FieldTakesKey(QWidget* w, const QKeyEvent& k)
{
    if (w == nullptr) return false;
    if (Wants(w, k.key(), k)) return true;
    const int latin = LatinLetterAtPlace(k);
    // Tried only after the key as it came was refused, so the field's own meaning for it wins.
    return latin != 0 && IsEditingField(w) && Wants(w, latin, k);
}

void TakeFieldKeysByPlace()
{
    // The flag is set only once an application exists, so a call made too early can be repeated
    // later.
    static bool installed = false;
    if (installed || qApp == nullptr) return;
    installed = true;
    qApp->installEventFilter(new TFieldKeysByPlace(qApp));
}
