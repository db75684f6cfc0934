// Access letters of the dialogs: a label whose text marks a letter with "&" shows that letter
// underlined, and Alt with it reaches the label's control, only when the label is tied to that
// control; an untied label shows its "&" as it is and takes no key. Every dialog the menus and the
// palette open is walked page by page: each label with a letter has its control, in its own window,
// and Alt with the letter, as the window system hands it to the dialog's window, moves the focus
// there (as often as the window has controls that share the letter, the key going round them).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>

#include <qpa/qwindowsysteminterface.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "aids/ui/ruler_dialogs.h"
#include "controls/color_model.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/tab_strip.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/event_pane.h"
#include "palette/ui/gradient_editor.h"
#include "palette/ui/split_dialog.h"
#include "palette/ui/tone_editor.h"
#include "shell/new_document_model.h"
#include "shell/ui/event_report_dialog.h"
#include "shell/ui/jpeg_option_dialog.h"
#include "shell/ui/navigator_size_dialog.h"
#include "shell/ui/new_document_dialog.h"
#include "shell/ui/value_dialogs.h"
#include "tests/shell/document_menus_fixture.h"

namespace {

using namespace doc_menus;

// The letter a text marks with "&" (upper case), or none; "&&" is an ampersand shown.
QChar AccessKey(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// The key code an X server with an evdev keyboard gives the key of a letter or digit.
uint32_t XKeyCode(QChar c)
{
    static const char* const kRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const uint32_t kFirst[] = {10, 24, 38, 52};
    for (int r = 0; r < 4; ++r)
        if (const char* at = std::strchr(kRows[r], c.toLatin1()); at && c.toLatin1() != 0)
            return kFirst[r] + uint32_t(at - kRows[r]);
    return 0;
}

void Key(QWindow* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods, uint32_t code, const QString& text)
{
    QWindowSystemInterface::handleExtendedKeyEvent(w, type, key, mods, code, 0, 0, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// Alt held, the key of the letter pressed and let go, Alt let go: as a person types it.
void PressAltWith(QWidget* window, QChar letter)
{
    QWindow* w = window->windowHandle();
    const int key = letter.isDigit() ? Qt::Key_0 + (letter.unicode() - '0') : Qt::Key_A + (letter.unicode() - 'A');
    const QString text = letter.toLower();
    Key(w, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, 64, {});
    Key(w, QEvent::KeyPress, key, Qt::AltModifier, XKeyCode(letter), text);
    Key(w, QEvent::KeyRelease, key, Qt::AltModifier, XKeyCode(letter), text);
    Key(w, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier, 64, {});
}

bool Shown(const QWidget* w) { return w->isVisible() && w->isEnabled(); }

// The keyboard is in the control (or in a part of it, as a spin box's edit).
bool HasFocus(const QWidget* control)
{
    const QWidget* f = QApplication::focusWidget();
    return f && (f == control || control->isAncestorOf(f) || f == control->focusProxy());
}

// How many controls of the window answer Alt with the letter now: labels tied to a control,
// buttons and box titles.
int Sharing(QWidget* window, QChar letter)
{
    int n = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!Shown(w)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) n += l->buddy() && AccessKey(l->text()) == letter;
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) n += AccessKey(b->text()) == letter;
        else if (auto* g = qobject_cast<QGroupBox*>(w)) n += AccessKey(g->title()) == letter;
    }
    return n;
}

// A control of the window the keyboard can be put in that is not `away`, to start from.
QWidget* Elsewhere(QWidget* window, QWidget* away)
{
    for (QWidget* w : window->findChildren<QWidget*>())
        if (Shown(w) && w->focusPolicy() != Qt::NoFocus && w != away && !away->isAncestorOf(w) &&
            w != away->focusProxy() && !qobject_cast<QStackedWidget*>(w))
            return w;
    return nullptr;
}

// The labels whose control is known: the label's text and its control's name, by window.
const std::map<QString, std::map<QString, QString>>& Ties()
{
    static const std::map<QString, std::map<QString, QString>> ties = {
        {QStringLiteral("FormPreference"),
         {{QString::fromUtf8("中ボタンの機能(&M)"), QStringLiteral("CmbMButtonProc")},
          {QString::fromUtf8("終了時ファイルに変更があった場合(&I)"), QStringLiteral("CmbSaveAsQuit")}}},
        {QStringLiteral("FormPrint"),
         {{QString::fromUtf8("幅(&I)"), QStringLiteral("CmbImageUnit")},
          {QString::fromUtf8("高さ(&E)"), QStringLiteral("CmbImageUnit")},
          {QString::fromUtf8("幅(&T)"), QStringLiteral("CmbSheetUnit")},
          {QString::fromUtf8("高さ(&G)"), QStringLiteral("CmbSheetUnit")}}},
    };
    return ties;
}

struct SWalk {
    int pressed = 0;             // labels whose letter was pressed
    std::set<std::string> tied;  // "window: label" of the known ties met
};

// Every label of the window with a letter, shown or not, is tied to a control of that window.
void CheckTies(QWidget* window, SWalk& walk)
{
    const auto known = Ties().find(window->objectName());
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (AccessKey(l->text()).isNull()) continue;
        SCOPED_TRACE(window->objectName().toStdString() + ": " + l->text().toStdString());
        QWidget* control = l->buddy();
        // Without its control the label shows the "&" and takes no key.
        EXPECT_NE(control, nullptr) << "the label shows its \"&\"";
        if (control == nullptr) continue;
        EXPECT_EQ(control->window(), window);
        if (known == Ties().end()) continue;
        if (const auto t = known->second.find(l->text()); t != known->second.end()) {
            EXPECT_EQ(control->objectName(), t->second);
            walk.tied.insert((window->objectName() + QStringLiteral(": ") + l->text()).toStdString());
        }
    }
}

// One state of the window: Alt with the letter of every label shown reaches the label's control.
void PressShownLetters(QWidget* window, SWalk& walk)
{
    for (QLabel* l : window->findChildren<QLabel*>()) {
        const QChar letter = AccessKey(l->text());
        QWidget* control = l->buddy();
        if (letter.isNull() || !l->isVisible() || control == nullptr || !Shown(control)) continue;
        SCOPED_TRACE(window->objectName().toStdString() + ": " + l->text().toStdString());
        ++walk.pressed;
        if (QWidget* start = Elsewhere(window, control)) start->setFocus(Qt::OtherFocusReason);
        ASSERT_FALSE(HasFocus(control));
        const int presses = Sharing(window, letter);
        bool reached = false;
        for (int i = 0; i < presses && !reached; ++i) {
            PressAltWith(window, letter);
            reached = HasFocus(control);
        }
        EXPECT_TRUE(reached) << "Alt+" << QString(letter).toStdString() << " pressed " << presses << " times";
        ASSERT_TRUE(window->isVisible()) << "a key closed the dialog";
    }
}

// The window as it opened, then every page of its page stacks and tab strips in turn.
void CheckAccessKeys(QWidget* window, SWalk& walk)
{
    CheckTies(window, walk);
    PressShownLetters(window, walk);
    for (QStackedWidget* stack : window->findChildren<QStackedWidget*>()) {
        if (!stack->isVisible()) continue;
        const int was = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (i == was) continue;
            stack->setCurrentIndex(i);
            QApplication::processEvents();
            PressShownLetters(window, walk);
        }
        stack->setCurrentIndex(was);
    }
    // The control library's tab strips are no classes the toolkit knows by name.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        auto* tabs = dynamic_cast<TGraphicTabControl*>(w);
        if (tabs == nullptr || !tabs->isVisible()) continue;
        const int was = tabs->ActiveIndex();
        for (int i = 0; i < tabs->Count(); ++i) {
            if (i == was) continue;
            tabs->setActiveIndex(i);
            QApplication::processEvents();
            PressShownLetters(window, walk);
        }
        tabs->setActiveIndex(was);
    }
}

// What a dialog needs before its walk: panels shown that start hidden.
void Prepare(QWidget* dlg)
{
    if (dlg->objectName() == QStringLiteral("FormPrint"))
        for (const char* box : {"ChkImage", "ChkPrinter"})
            if (auto* c = dlg->findChild<QCheckBox*>(QString::fromLatin1(box))) c->setChecked(true);
}

// Runs open(), which shows a dialog modally; the dialog is walked from inside its loop and then
// cancelled. False when no dialog showed.
bool WalkDialog(const std::function<void()>& open, SWalk& walk)
{
    return ShowsModal(open, [&](QWidget* dlg) {
        Prepare(dlg);
        QApplication::processEvents();
        CheckAccessKeys(dlg, walk);
    });
}

// Every dialog a menu item with dots opens, on a document with layers and a selection.
TEST(AccessKeys, EveryDialogOfTheMenusTiesItsLettersToItsControls)
{
    GuiSession s;
    // The start-up file rows take keys only while the last files are not used.
    AppProfile().UseLastFile = false;
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    SWalk walk;
    int dialogs = 0;
    for (const SActionDef& d : ActionDefs()) {
        if (d.id == 0 || !QString::fromUtf8(d.caption).endsWith(QStringLiteral("..."))) continue;
        s.form->updateActions();
        QAction* a = s.form->action(d.id);
        if (a == nullptr || !a->isEnabled()) continue;
        SCOPED_TRACE(d.caption);
        dialogs += WalkDialog([&] { s.form->execute(d.id); }, walk);
    }
    // The walk met the dialogs and pressed the keys.
    EXPECT_GT(dialogs, 40);
    EXPECT_GT(walk.pressed, 100);
    std::set<std::string> all;
    for (const auto& [window, labels] : Ties())
        for (const auto& [text, control] : labels) all.insert((window + QStringLiteral(": ") + text).toStdString());
    EXPECT_EQ(walk.tied, all);
}

// The palette's editors and number dialogs and the dialogs no menu item with dots opens.
TEST(AccessKeys, EveryOtherDialogTiesItsLettersToItsControls)
{
    GuiSession s;
    ASSERT_NE(s.palette(), nullptr);
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    TNewDocumentValue doc;
    doc.Name = "N";
    TJpegSaveOption jpeg;
    int32_t amount = 2, count = 3;
    sSize size{120, 90};
    TColorPickerValue colour;
    std::string title = "R";
    bool modified = false;
    TEventReportParam report;
    report.FileName = "session.ke5";
    TParallelData parallel(false);
    TPerspectiveData pers(false);
    pers.initTwoPointParam({0, 0, 400, 300});
    const std::vector<std::pair<const char*, std::function<void()>>> openers = {
        {"new document", [&] { ShowNewDocumentDialog(doc, nullptr); }},
        {"jpeg", [&] { ShowJpegOptionDialog(jpeg, nullptr); }},
        {"expand the selection", [&] { ShowSelectExpandDialog(amount, nullptr); }},
        {"contract the selection", [&] { ShowSelectContractDialog(amount, nullptr); }},
        {"navigator size", [&] { ShowMaxSizeDialog(size, nullptr); }},
        {"log lines", [&] { ShowLogCountDialog(count, nullptr); }},
        {"split", [&] { ExecuteSplitDialog(count, 16, nullptr); }},
        {"colour", [&] { ExecuteColorPicker(colour); }},
        {"ruler name", [&] { ShowRulerNameDialog(title, nullptr); }},
        {"parallel ruler options", [&] { ShowRulerOptionDialog(parallel, title, modified, [] {}, nullptr); }},
        {"perspective ruler options", [&] { ShowRulerOptionDialog(pers, title, modified, [] {}, nullptr); }},
        {"playback report", [&] { ShowEventReport(report, nullptr); }},
        {"brush editor", [] { EditPenMethodItem(); }},
        {"nib editor", [] { EditPenNibItem(); }},
        {"gradient editor", [] { EditGradientItem(); }},
        {"tone editor", [] { EditToneItem(); }},
    };
    SWalk walk;
    for (const auto& [what, open] : openers) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(WalkDialog(open, walk)) << "no dialog";
    }
    EXPECT_GT(walk.pressed, 20);
}

// The windows that are no dialogs (the main window, the palette's panes and windows) show no
// label with an "&" and no control.
TEST(AccessKeys, NoWindowShowsALabelsAmpersand)
{
    GuiSession s;
    ASSERT_NE(WaitForPanes(*s.form), nullptr);
    ASSERT_NE(PreparedWindow(s), nullptr);
    int labels = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLabel* l : top->findChildren<QLabel*>()) {
            ++labels;
            if (AccessKey(l->text()).isNull()) continue;
            EXPECT_NE(l->buddy(), nullptr) << top->objectName().toStdString() << ": " << l->text().toStdString();
        }
    EXPECT_GT(labels, 20);
}

}  // namespace
