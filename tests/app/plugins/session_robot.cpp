// A person at the keyboard and the mouse of a program the test cannot reach into: the installed
// program. The toolkit loads it as a generic input plugin (QT_PLUGIN_PATH names the folder above
// "generic", QT_QPA_GENERIC_PLUGINS="kestrovarobot:<session>"), and it plays its session through
// the window system's entry as the person's input would come: clicks on the menu bar, the menus,
// the dialogs' lists and buttons, keys to the focused window, and at the end the window's close.
// It finds what to click by what a person reads (captions, button texts, labels), so it knows
// nothing of the program's classes.
//
// Sessions (every line it reports goes to stdout):
//   change:N  rebinds "新規作成" to F12 in the shortcut setup ("shortcut: <key shown>") and adds a
//             brush of spacing N with the brush pane's new button and the brush editor
//             ("brush: N"); then closes the window
//   check:N   reports the documents open ("document: <title>") and the keys of "新規作成"
//             ("keys: F12"), presses F12 and reports the dialog it opens ("dialog: <title>"),
//             closes that with Esc and adds a brush of spacing N as above; then closes the window
// Both report "done" once the window was asked to close. A warning or question nobody expected is
// reported ("unexpected: <text>") and answered with Esc, or with its Yes button where the session
// ends in "+yes" (a person who agrees to what the program proposes); a step that does not come to
// pass is reported ("failed: <step>") and ends the program with status 3.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A step runs at every tick until it says it is done; a step that waits gives up after kStepTime.
using Step = std::function<bool()>;
constexpr int kTickMs = 30;
constexpr std::chrono::seconds kStepTime{30};

void Report(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString BareCaption(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

QMainWindow* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) return m;
    return nullptr;
}

// Where a person clicks: the middle of the widget, or a point of it, in its window.
void Click(QWidget* w, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1)) at = w->rect().center();
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, at));
}

void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(w->window()->windowHandle(), key, mods);
}

// Input that may open a modal box runs from a timer of its own, so that the robot's ticks go on
// in the box's own event loop.
void Later(std::function<void()> input) { QTimer::singleShot(0, qApp, std::move(input)); }

template <class T>
T* VisibleChild(QWidget* in, const std::function<bool(T*)>& fits)
{
    if (!in) return nullptr;
    for (T* c : in->findChildren<T*>())
        if (c->isVisible() && fits(c)) return c;
    return nullptr;
}

// The brush editor's spacing field, by the caption that names it.
QLineEdit* SpacingField(QWidget* editor)
{
    QLabel* caption =
        VisibleChild<QLabel>(editor, [](QLabel* l) { return l->text() == QString::fromUtf8("間隔(&S)") && l->buddy(); });
    return caption ? qobject_cast<QLineEdit*>(caption->buddy()) : nullptr;
}

QAbstractButton* Button(QWidget* in, const QString& text)
{
    return VisibleChild<QAbstractButton>(in, [&](QAbstractButton* b) { return b->text() == text; });
}

class TSessionRobot : public QObject {
public:
    explicit TSessionRobot(QString session)
    {
        m_agree = session.endsWith(QLatin1String("+yes"));
        if (m_agree) session.chop(4);
        const qsizetype colon = session.indexOf(QLatin1Char(':'));
        const QString name = session.left(colon);
        const QString spacing = colon < 0 ? QStringLiteral("50") : session.mid(colon + 1);
        waitForWindow();
        if (name == QLatin1String("check")) reportWindow();
        else rebindNewDocument();
        addBrush(spacing);
        closeWindow();
        m_tick.setInterval(kTickMs);
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        m_tick.start();
    }

private:
    void step(const char* name, Step s) { m_steps.push_back({name, std::move(s)}); }

    void tick()
    {
        // A box may come after the last step too: the close's own questions and warnings.
        if (unexpectedBox() || m_at >= m_steps.size()) return;
        const auto now = std::chrono::steady_clock::now();
        if (!m_started) {
            m_started = true;
            m_since = now;
        }
        if (m_steps[m_at].run()) {
            ++m_at;
            m_started = false;
        } else if (now - m_since > kStepTime) {
            // The session cannot go on; the program ends at once rather than wait for the test's
            // own time limit.
            Report(QStringLiteral("failed: ") + QString::fromUtf8(m_steps[m_at].name));
            std::_Exit(3);
        }
    }

    // A warning or question nobody asked for is the finding: it is reported and answered with Esc.
    bool unexpectedBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return false;
        if (box == m_lastBox) return true;
        m_lastBox = box;
        Report(QStringLiteral("unexpected: ") + box->text().simplified());
        Later([box = QPointer<QMessageBox>(box), agree = m_agree] {
            if (!box) return;
            if (QAbstractButton* yes = box->button(QMessageBox::Yes); agree && yes)
                Click(yes);
            else
                Key(box, Qt::Key_Escape);
        });
        return true;
    }

    // Clicks a menu bar menu, then its item, as a person does.
    void menuItem(const QString& menuCaption, const QString& itemCaption)
    {
        auto menu = std::make_shared<QPointer<QMenu>>();
        step("open the menu", [=] {
            QMainWindow* m = MainWindow();
            if (!m) return false;
            for (QAction* a : m->menuBar()->actions()) {
                if (a->menu() && a->text() == menuCaption) {
                    *menu = a->menu();
                    QMenuBar* bar = m->menuBar();
                    Later([bar, a] { Click(bar, bar->actionGeometry(a).center()); });
                    return true;
                }
            }
            return false;
        });
        step("choose the item", [=] {
            QMenu* open = *menu;
            if (!open || !open->isVisible()) return false;
            for (QAction* a : open->actions()) {
                if (BareCaption(a->text()) == itemCaption && a->isEnabled()) {
                    // A pane's item that is checked already shows it; a click would fold it away.
                    if (a->isCheckable() && a->isChecked())
                        Later([open] { Key(open, Qt::Key_Escape); });
                    else
                        Later([open, a] { Click(open, open->actionGeometry(a).center()); });
                    return true;
                }
            }
            return false;
        });
    }

    void waitForWindow()
    {
        // The palette is made once the window shows; its brush pane's new button says it is there.
        step("the window and its palette", [] {
            QMainWindow* m = MainWindow();
            return m && m->windowHandle() && m->windowHandle()->isExposed() && newBrushButton(false) != nullptr;
        });
    }

    // The pane's glyph button is known by its hint: it shows a picture, not a caption.
    static QWidget* newBrushButton(bool visible)
    {
        for (QWidget* w : QApplication::allWidgets())
            if (w->toolTip().startsWith(QString::fromUtf8("新規ブラシ")) && (!visible || w->isVisible())) return w;
        return nullptr;
    }

    static QAction* newDocumentAction()
    {
        QMainWindow* m = MainWindow();
        if (!m) return nullptr;
        for (QAction* bar : m->menuBar()->actions())
            if (bar->menu())
                for (QAction* a : bar->menu()->actions())
                    if (BareCaption(a->text()) == QString::fromUtf8("新規作成(&N)...")) return a;
        return nullptr;
    }

    void reportWindow()
    {
        step("report the window", [] {
            QMainWindow* m = MainWindow();
            QAction* create = newDocumentAction();
            if (!m || !create) return false;
            if (auto* area = m->findChild<QMdiArea*>())
                for (QMdiSubWindow* sub : area->subWindowList()) Report(QStringLiteral("document: ") + sub->windowTitle());
            QStringList keys;
            for (const QKeySequence& k : create->shortcuts()) keys << k.toString(QKeySequence::PortableText);
            Report(QStringLiteral("keys: ") + keys.join(QLatin1Char(' ')));
            return true;
        });
        step("press F12", [] {
            QMainWindow* m = MainWindow();
            Later([m] { Key(m, Qt::Key_F12); });
            return true;
        });
        auto dialog = std::make_shared<QPointer<QWidget>>();
        step("the dialog F12 opens", [dialog] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d) return false;
            *dialog = d;
            Report(QStringLiteral("dialog: ") + d->windowTitle());
            Later([d] { Key(d, Qt::Key_Escape); });
            return true;
        });
        step("the dialog closed", [] { return QApplication::activeModalWidget() == nullptr; });
    }

    void rebindNewDocument()
    {
        menuItem(QString::fromUtf8("編集(&E)"), QString::fromUtf8("ショートカットキー設定(&S)..."));
        auto form = std::make_shared<QPointer<QWidget>>();
        step("the shortcut setup", [form] {
            QWidget* f = QApplication::activeModalWidget();
            if (!f || f->objectName() != QLatin1String("ShortCutSetupForm")) return false;
            *form = f;
            return true;
        });
        step("choose the command", [form] {
            auto* list = (*form)->findChild<QTableWidget*>(QStringLiteral("valueListEditor"));
            if (!list) return false;
            for (int r = 0; r < list->rowCount(); ++r) {
                if (list->item(r, 0) && list->item(r, 0)->text() == QString::fromUtf8("新規作成")) {
                    const QRect cell = list->visualItemRect(list->item(r, 1));
                    Later([list, cell] { Click(list->viewport(), cell.center()); });
                    return true;
                }
            }
            return false;
        });
        step("press the key", [form] {
            auto* list = (*form)->findChild<QTableWidget*>(QStringLiteral("valueListEditor"));
            if (!list || !list->hasFocus() || list->currentRow() < 0 ||
                list->item(list->currentRow(), 0)->text() != QString::fromUtf8("新規作成"))
                return false;
            Later([list] { Key(list, Qt::Key_F12); });
            return true;
        });
        step("confirm the edit", [form] {
            auto* decide = (*form)->findChild<QPushButton*>(QStringLiteral("btnDecision"));
            if (!decide || !decide->isEnabled()) return false;
            Later([decide] { Click(decide); });
            return true;
        });
        step("the new key shown", [form] {
            auto* list = (*form)->findChild<QTableWidget*>(QStringLiteral("valueListEditor"));
            auto* decide = (*form)->findChild<QPushButton*>(QStringLiteral("btnDecision"));
            if (!list || !decide || decide->isEnabled()) return false;
            for (int r = 0; r < list->rowCount(); ++r)
                if (list->item(r, 0) && list->item(r, 0)->text() == QString::fromUtf8("新規作成")) {
                    Report(QStringLiteral("shortcut: ") + list->item(r, 1)->text());
                    return true;
                }
            return false;
        });
        step("OK", [form] {
            Later([form] {
                if (*form) Click((*form)->findChild<QPushButton*>(QStringLiteral("btnOk")));
            });
            return true;
        });
        step("the setup closed", [] { return QApplication::activeModalWidget() == nullptr; });
    }

    void addBrush(const QString& spacing)
    {
        menuItem(QString::fromUtf8("ウインドウ(&W)"), QString::fromUtf8("ブラシリスト(&B)"));
        step("the brush pane's new button", [] {
            QWidget* add = newBrushButton(true);
            if (!add || !add->isEnabled()) return false;
            Later([add] { Click(add); });
            return true;
        });
        auto editor = std::make_shared<QPointer<QWidget>>();
        step("the brush editor", [editor] {
            QWidget* e = QApplication::activeModalWidget();
            if (!e || !Button(e, QString::fromUtf8("適用(&A)"))) return false;
            *editor = e;
            return true;
        });
        step("type the spacing", [editor, spacing] {
            QLineEdit* field = SpacingField(*editor);
            if (!field || !field->isEnabled()) return false;
            Later([field, spacing] {
                Click(field);
                Key(field, Qt::Key_A, Qt::ControlModifier);
                for (QChar c : spacing) QTest::keyClick(field->window()->windowHandle(), c.toLatin1());
            });
            return true;
        });
        // The toolkit runs the robot's ticks while it delivers each key of the number: the editor
        // is applied once the whole number stands in the field.
        step("apply", [editor, spacing] {
            QLineEdit* field = SpacingField(*editor);
            QAbstractButton* apply = Button(*editor, QString::fromUtf8("適用(&A)"));
            if (!field || field->text() != spacing || !apply || !apply->isEnabled()) return false;
            Later([apply] { Click(apply); });
            return true;
        });
        step("applied", [editor, spacing] {
            QAbstractButton* apply = Button(*editor, QString::fromUtf8("適用(&A)"));
            if (!apply || apply->isEnabled()) return false;
            Report(QStringLiteral("brush: ") + spacing);
            return true;
        });
        step("close the editor", [editor] {
            QAbstractButton* close = Button(*editor, QString::fromUtf8("閉じる(&C)"));
            if (!close) return false;
            Later([close] { Click(close); });
            return true;
        });
        step("the editor closed", [] { return QApplication::activeModalWidget() == nullptr; });
    }

    void closeWindow()
    {
        step("close the window", [] {
            QMainWindow* m = MainWindow();
            if (!m) return false;
            Report(QStringLiteral("done"));
            QWindow* w = m->windowHandle();
            Later([w] { QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(w); });
            return true;
        });
    }

    struct SStep {
        const char* name;
        Step run;
    };
    std::vector<SStep> m_steps;
    size_t m_at = 0;
    QPointer<QMessageBox> m_lastBox;
    bool m_agree = false;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_since;
    QTimer m_tick;
};

}  // namespace

class TSessionRobotPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "session_robot.json")
public:
    QObject* create(const QString&, const QString& session) override { return new TSessionRobot(session); }
};

#include "session_robot.moc"
