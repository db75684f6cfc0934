// An input method for the tests, put where the toolkit looks for the platform's: what the toolkit
// asks of an input method (commit the composition when the focus leaves, reset it, where is the
// caret) reaches this one as it reaches a real one, and the test plays the person typing through it.
#pragma once

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QWindow>
#include <QtGui/private/qinputmethod_p.h>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qwindowsysteminterface.h>

class TInputContextDouble final : public QPlatformInputContext {
public:
    TInputContextDouble()
    {
        QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = this;
        m_accepted = focusAcceptsInput();
        QObject::connect(qApp, &QGuiApplication::focusObjectChanged, this,
                         [this] { m_accepted = focusAcceptsInput(); });
    }
    ~TInputContextDouble() override { QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = nullptr; }

    bool isValid() const override { return true; }
    // As the toolkit tells a platform's input method, whether what has the keyboard takes it is
    // asked when the keyboard moves and when the widget says its answer changed, not at each key.
    void update(Qt::InputMethodQueries queries) override
    {
        if (queries & Qt::ImEnabled) m_accepted = focusAcceptsInput();
    }

    // The composition shown where the keys go, as the engine reports it while the person types.
    void compose(const QString& text, const QList<QInputMethodEvent::Attribute>& attrs = {})
    {
        m_pending = text;
        QInputMethodEvent e(text, attrs);
        send(e);
    }
    // Letters and digits typed as the X platform hands keys over: the input method sees each key
    // press first whenever what has the keyboard accepts it, and composes the letters into its
    // reading, the digits in their wide forms as its kana mode does; a press it does not take, and
    // every release (which it lets pass), reach the window with the keyboard as the key's own text.
    void type(const QString& letters)
    {
        for (const QChar c : letters) {
            const int key = c.toUpper().unicode();
            if (m_accepted)
                compose(m_pending + (c >= u'0' && c <= u'9' ? QChar(c.unicode() - u'0' + u'\uFF10') : c));
            else
                QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(), QEvent::KeyPress, key, {}, c);
            QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(), QEvent::KeyRelease, key, {}, c);
            QWindowSystemInterface::flushWindowSystemEvents();
        }
    }
    // The person presses Enter: the input method takes it to confirm its composition, else it
    // reaches the window with the keyboard.
    void enter()
    {
        if (!m_pending.isEmpty() && m_accepted) {
            confirm();
            return;
        }
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(), t, Qt::Key_Return, {},
                                                   QStringLiteral("\r"));
        QWindowSystemInterface::flushWindowSystemEvents();
    }
    // The person confirms the composition (Enter).
    void confirm()
    {
        QInputMethodEvent e;
        e.setCommitString(m_pending);
        m_pending.clear();
        send(e);
    }
    // As input methods do, the composition still pending when the toolkit asks for a commit (the
    // focus leaving its widget) is handed over as typed.
    void commit() override
    {
        if (m_pending.isEmpty()) return;
        QInputMethodEvent e;
        e.setCommitString(m_pending);
        m_pending.clear();
        send(e);
    }
    void reset() override { m_pending.clear(); }
    const QString& pending() const { return m_pending; }

    // Where the candidate list would open: the caret rectangle the toolkit hands an input method,
    // in the coordinates of the window that has the focus.
    static QRect candidateAnchor() { return QGuiApplication::inputMethod()->cursorRectangle().toAlignedRect(); }

private:
    // What the toolkit asks of the object with the keyboard when the keyboard moves to it.
    static bool focusAcceptsInput()
    {
        QObject* focus = QGuiApplication::focusObject();
        if (!focus) return false;
        QInputMethodQueryEvent q(Qt::ImEnabled);
        QCoreApplication::sendEvent(focus, &q);
        return q.value(Qt::ImEnabled).toBool();
    }
    static void send(QInputMethodEvent& e)
    {
        if (QObject* target = QGuiApplication::focusObject()) QCoreApplication::sendEvent(target, &e);
    }

    QString m_pending;
    bool m_accepted = false;
};
