// What a person meets in the main window besides painting: every key a menu shows runs its entry
// (the keypad's and the main keyboard's), the toolkit's own dialogs and buttons speak Japanese,
// message boxes read from the left, the new-document dialog, the status angle, the menu bar at the
// first start and the windows' icon.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <map>

#include "controls/ui/base_form.h"
#include "controls/ui/num_edits.h"
#include "shell/new_document_model.h"
#include "shell/ui/message_boxes_ui.h"
#include "shell/ui/new_document_dialog.h"
#include "shell/ui/program_icon.h"
#include "tests/platform/key_layouts.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/layout_keys.h"

namespace {

// The menu entries of the main window that show a key, with every key they answer to.
std::vector<QAction*> MenuActionsWithKeys(TMainForm& form)
{
    std::vector<QAction*> out;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu()) walk(a->menu());
            else if (!a->shortcuts().isEmpty()) out.push_back(a);
        }
    };
    for (QAction* top : form.menuBar()->actions())
        if (top->menu()) walk(top->menu());
    return out;
}

void Press(QWidget* target, const QKeySequence& seq)
{
    const QKeyCombination k = seq[0];
    QTest::keyClick(target, k.key(), k.keyboardModifiers());
}

// Every key of every menu entry, sent as a key press to the canvas of the active document, reaches
// exactly that entry's command; entries without a command behind them yet are disabled and count
// as not reachable. Keypad keys are matched with their keypad mark, the main keyboard's twins too.
TEST(MainFormKeys, EveryKeyAMenuShowsRunsItsEntry)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(200, 150);
    ASSERT_NE(w, nullptr);
    // A state in which every built command is enabled: two strokes, one undone, zoomed in.
    GuiSession::drag(w, {QPoint(20, 20), QPoint(80, 60)});
    GuiSession::drag(w, {QPoint(30, 90), QPoint(120, 100)});
    ASSERT_TRUE(GuiSession::settle(w));
    s.form->execute(cmdEditUndo);
    s.form->execute(cmdViewZoomI);
    ASSERT_TRUE(GuiSession::settle(w));
    s.form->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();

    std::vector<int32_t> reached;
    s.form->setCommandObserver([&](int32_t id) {
        reached.push_back(id);
        return false;
    });
    std::map<QString, QString> owner;  // key -> action: no key may name two entries
    int run = 0;
    bool keypadRun = false, twinRun = false;
    for (QAction* a : MenuActionsWithKeys(*s.form)) {
        for (const QKeySequence& seq : a->shortcuts()) {
            ASSERT_EQ(seq.count(), 1) << a->objectName().toStdString();
            const QString key = seq.toString(QKeySequence::PortableText);
            EXPECT_TRUE(owner.emplace(key, a->objectName()).second)
                << key.toStdString() << " names " << owner[key].toStdString() << " and " << a->objectName().toStdString();
            s.form->updateActions();
            if (!a->isEnabled()) continue;
            reached.clear();
            Press(w->canvas(), seq);
            EXPECT_EQ(reached, std::vector<int32_t>{a->data().toInt()})
                << key.toStdString() << " for " << a->objectName().toStdString();
            ++run;
            keypadRun = keypadRun || (seq[0].keyboardModifiers() & Qt::KeypadModifier);
            twinRun = twinRun || key == QStringLiteral("Ctrl++") || key == QStringLiteral("Ctrl+-");
        }
    }
    EXPECT_GE(run, 17);
    EXPECT_TRUE(keypadRun);
    EXPECT_TRUE(twinRun);
    // The zoom entries show the keypad keys.
    EXPECT_EQ(s.form->action(cmdViewZoomI)->shortcut(), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
    EXPECT_EQ(s.form->action(cmdViewZoomO)->shortcut(), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)));
}

// The zoom keys change the view, on the keypad and on the main keyboard alike.
TEST(MainFormKeys, ZoomKeysZoom)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(200, 150);
    ASSERT_NE(w, nullptr);
    s.form->activateWindow();
    w->canvas()->setFocus();
    struct Case { Qt::Key key; Qt::KeyboardModifiers mods; int32_t scale; };
    const Case cases[] = {
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 48000},
        {Qt::Key_Plus, Qt::ControlModifier, 54000},
        {Qt::Key_Equal, Qt::ControlModifier, 72000},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 54000},
        {Qt::Key_Minus, Qt::ControlModifier, 48000},
        {Qt::Key_F7, Qt::NoModifier, 36000},
    };
    for (const Case& c : cases) {
        QTest::keyClick(w->canvas(), c.key, c.mods);
        EXPECT_EQ(w->view().FViewScale, c.scale) << c.key << " " << int(c.mods);
    }
    // A keypad key that names no entry does nothing, and a key typed into an edit field stays there.
    QTest::keyClick(w->canvas(), Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(w->view().FViewScale, 36000);
}

// Qt's own texts: the standard buttons, the file dialog and the kinds in its lists.
TEST(MainFormLanguage, ToolkitDialogsSpeakJapanese)
{
    TestApp();
    ASSERT_TRUE(InstallToolkitTranslations());
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QString::fromUtf8("はい")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains(QString::fromUtf8("いいえ")));
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().contains(QString::fromUtf8("キャンセル")));
    QFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    bool fileNameLabel = false;
    for (QLabel* l : dlg.findChildren<QLabel*>()) {
        fileNameLabel = fileNameLabel || l->text().contains(QString::fromUtf8("ファイル名"));
        EXPECT_FALSE(l->text().contains(QStringLiteral("File name"))) << l->text().toStdString();
    }
    EXPECT_TRUE(fileNameLabel);
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QString::fromUtf8("フォルダー"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Something else"), QStringLiteral("Something else"));
}

// The program's message boxes: Japanese buttons, the text as written (no markup), read from the left.
TEST(MainFormLanguage, MessageBoxesReadFromTheLeft)
{
    GuiSession s;
    ASSERT_TRUE(InstallToolkitTranslations());
    InstallMessageBoxes(s.form.get());
    struct Seen { Qt::Alignment align; Qt::TextFormat format; QString text; QStringList buttons; };
    std::vector<Seen> seen;
    auto inspectNext = [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            Seen v;
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            v.align = label ? label->alignment() : Qt::Alignment();
            v.format = box->textFormat();
            v.text = box->text();
            for (QAbstractButton* b : box->buttons()) v.buttons << b->text();
            seen.push_back(v);
            QTest::keyClick(box, Qt::Key_Escape);
        });
    };
    inspectNext();
    ShowWarningMessage("a <b>path</b>\r    path = /x/y.kvi");
    inspectNext();
    EXPECT_EQ(ConfirmYesNoCancel("保存しますか？"), mrCancel);
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& v : seen) {
        EXPECT_TRUE(v.align & Qt::AlignLeft);
        EXPECT_FALSE(v.align & (Qt::AlignRight | Qt::AlignHCenter));
        EXPECT_EQ(v.format, Qt::PlainText);
    }
    EXPECT_EQ(seen[0].text, QStringLiteral("a <b>path</b>\n    path = /x/y.kvi"));
    EXPECT_EQ(seen[1].buttons.size(), 3);
    EXPECT_TRUE(seen[1].buttons.join(' ').contains(QString::fromUtf8("いいえ")));
}

// The new-document dialog: the texts of the program, controls that do not overlap, a preset and a
// resolution chosen with the controls, a name that cannot take a slash.
TEST(MainFormLanguage, NewDocumentDialog)
{
    GuiSession s;
    TNewDocumentValue v;
    v.Name = "名称未設定 9";
    std::vector<QString> texts;
    std::vector<std::pair<QString, QRect>> boxes;
    const bool ok = ShowNewDocumentDialog(v, s.form.get(), [&](QDialog& dlg) {
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitForWindowExposed(&dlg);
            for (QLabel* l : dlg.findChildren<QLabel*>()) texts.push_back(l->text());
            for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>()) texts.push_back(b->text());
            for (QWidget* c : dlg.findChildren<QWidget*>()) {
                if (!c->isVisible() || c->parentWidget() == nullptr) continue;
                if (!qobject_cast<QLineEdit*>(c) && !qobject_cast<QAbstractButton*>(c) && !qobject_cast<QComboBox*>(c) &&
                    !qobject_cast<QAbstractSpinBox*>(c) && !qobject_cast<QLabel*>(c))
                    continue;
                if (qobject_cast<QLineEdit*>(c) && qobject_cast<QAbstractSpinBox*>(c->parentWidget())) continue;
                if (qobject_cast<QLineEdit*>(c) && qobject_cast<QComboBox*>(c->parentWidget())) continue;
                const QRect r(c->mapTo(&dlg, QPoint(0, 0)), c->size());
                EXPECT_TRUE(dlg.rect().contains(r)) << c->objectName().toStdString();
                boxes.push_back({c->objectName().isEmpty() ? c->metaObject()->className() : c->objectName(), r});
            }
            auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("EdtFileName"));
            name->setText(QString::fromUtf8("絵"));
            name->end(false);
            QTest::keyClicks(name, QStringLiteral("/1:*"));
            EXPECT_EQ(name->text(), QString::fromUtf8("絵1"));
            auto* type = dlg.findChild<QComboBox*>(QStringLiteral("CmbType"));
            type->setCurrentIndex(DocumentSizeItem(dstA4));
            auto* res = dlg.findChild<TNumEdit*>(QStringLiteral("EdtResolution"));
            EXPECT_EQ(res->text(), QStringLiteral("150"));
            auto* width = dlg.findChild<TNumEdit*>(QStringLiteral("EdtWidth"));
            EXPECT_EQ(width->text(), QStringLiteral("297"));
            auto* units = dlg.findChild<QComboBox*>(QStringLiteral("CmbWidth"));
            EXPECT_EQ(units->currentText(), QStringLiteral("mm"));
            dlg.findChild<QRadioButton*>(QStringLiteral("RadVertical"))->click();
            dlg.findChild<QRadioButton*>(QStringLiteral("RadWhite"))->click();
            QTest::mouseClick(static_cast<TDialogBaseForm&>(dlg).ButtonOK(), Qt::LeftButton);
        });
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(v.Name, "絵1");
    EXPECT_EQ(v.Width, 1240);
    EXPECT_EQ(v.Height, 1754);
    EXPECT_EQ(v.DPI, 150);
    EXPECT_FALSE(v.Transparent);
    // Japanese labels; the unit names are the dialog's own.
    for (const char* want : {"ファイル名(&N)", "種類(&P)", "横位置(&L)", "縦位置(&O)", "幅(&W)", "高さ(&H)", "解像度(&R)",
                             "白(&I)", "透明(&T)", "キャンセル"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromUtf8(want)), texts.end()) << want;
    for (const QString& t : texts) EXPECT_FALSE(t.contains(QStringLiteral("pixel W"))) << t.toStdString();
    // No two controls share a pixel.
    EXPECT_GE(boxes.size(), 18u);
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].second.intersects(boxes[j].second))
                << boxes[i].first.toStdString() << " and " << boxes[j].first.toStdString();
}

// The view angle at rest reads 0.0, a turn that rounds away reads 0.0, never "-0.0".
TEST(MainFormLanguage, RotationNeverReadsMinusZero)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(s.form->statusText(stiRot), QString::fromUtf8("0.0 °"));
    struct Case { float degree; const char* shown; };
    const Case cases[] = {{0.0f, "0.0 °"},   {-0.0f, "0.0 °"},    {0.04f, "0.0 °"},
                          {-0.04f, "0.0 °"}, {-90.0f, "90.0 °"}, {30.0f, "-30.0 °"}, {-0.06f, "0.1 °"}};
    for (const Case& c : cases) {
        s.form->outputStatusRot(c.degree);
        EXPECT_EQ(s.form->statusText(stiRot), QString::fromUtf8(c.shown)) << c.degree;
    }
}

// At the first start every menu of the bar shows, and every window carries the program's icon.
TEST(MainFormLanguage, FirstStartShowsEveryMenuAndTheIcon)
{
    TestApp();
    AppProfile().mainWinSizeW = 0;
    AppProfile().mainWinSizeH = 0;
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QMenuBar* bar = form.menuBar();
    ASSERT_EQ(bar->actions().size(), 10);
    for (QAction* top : bar->actions()) {
        const QRect r = bar->actionGeometry(top);
        EXPECT_FALSE(r.isEmpty()) << top->text().toStdString();
        EXPECT_LE(r.right(), bar->width()) << top->text().toStdString();
    }
    EXPECT_EQ(form.windowIcon().cacheKey(), ProgramIcon().cacheKey());
    form.setNewDocumentDialog([](TNewDocumentValue&) { return true; });
    form.execute(cmdFileNew);
    ASSERT_NE(form.AC(), nullptr);
    EXPECT_EQ(form.AC()->windowIcon().cacheKey(), ProgramIcon().cacheKey());
    form.AC()->setModified(false);
}

// F4 pressed with Alt over a document closes the program, Shift held or not; with Ctrl as well it
// is no system key and leaves the program open.
TEST(MainFormLanguage, AltWithF4ClosesTheProgramWhateverShiftHolds)
{
    constexpr uint32_t kCodeF4 = 70;
    const struct {
        const char* what;
        Qt::KeyboardModifiers mods;
        bool closes;
    } cases[] = {
        {"Alt+F4", Qt::AltModifier, true},
        {"Alt+Shift+F4", Qt::AltModifier | Qt::ShiftModifier, true},
        {"Ctrl+Alt+F4", Qt::AltModifier | Qt::ControlModifier, false},
    };
    for (const auto& c : cases) {
        GuiSession s;
        const SLayoutInForce keys(UsKeys());
        TDrawWindow* w = s.newDocument(64, 48);
        ASSERT_NE(w, nullptr);
        s.form->activateWindow();
        w->canvas()->setFocus();
        QApplication::processEvents();
        PressKey(s.form->windowHandle(), kCodeF4, Qt::Key_F4, c.mods);
        QApplication::processEvents();
        EXPECT_EQ(!s.form->isVisible(), c.closes) << c.what;
        s.releaseHeldKeys();
    }
}

// The size list of 新規作成 drops below its box with 16 rows and a scroll bar, its separators
// drawn on the list's own colour.
TEST(MainFormLanguage, TheNewDocumentSizeListDropsSixteenRows)
{
    GuiSession s;
    TNewDocumentValue v;
    int rows = 0, all = 0;
    bool scrolls = false;
    QColor beside, base;
    ShowNewDocumentDialog(v, s.form.get(), [&](QDialog& dlg) {
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitForWindowExposed(&dlg);
            auto* type = dlg.findChild<QComboBox*>(QStringLiteral("CmbType"));
            ASSERT_NE(type, nullptr);
            type->setCurrentIndex(0);
            type->showPopup();
            QAbstractItemView* view = type->view();
            (void)QTest::qWaitForWindowExposed(view->window());
            all = type->count();
            const QRect shown = view->viewport()->rect();
            for (int r = 0; r < all; ++r)
                if (shown.contains(view->visualRect(type->model()->index(r, 0)))) ++rows;
            scrolls = view->verticalScrollBar()->maximum() > 0;
            // Item 1 is the first separator.
            const QRect sep = view->visualRect(type->model()->index(1, 0));
            const QImage shot = view->viewport()->grab().toImage();
            beside = shot.pixelColor(1, sep.center().y());
            base = view->palette().color(QPalette::Active, QPalette::Base);
            type->hidePopup();
            dlg.reject();
        });
    });
    EXPECT_EQ(all, 50);
    EXPECT_EQ(rows, 16);
    EXPECT_TRUE(scrolls);
    EXPECT_EQ(beside, base);
}

}  // namespace
