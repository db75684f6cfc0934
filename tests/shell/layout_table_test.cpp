// Every form, pane, frame and dialog whose design gives places and sizes, walked from one table:
// each named control's rectangle in its parent's coordinates, and each form's client size, as the
// program builds them, within 2 pixels. A row that carries an allowance keeps a larger size where
// the toolkit's font would clip a caption at the designed one, and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "aids/ui/font_window.h"
#include "controls/ui/base_form.h"
#include "controls/ui/color_picker_form.h"
#include "controls/ui/dock_float_form.h"
#include "palette/tool_selection.h"
#include "shell/shortcut_mngr.h"
#include "shell/ui/about_box.h"
#include "shell/ui/file_dialog.h"
#include "shell/ui/shortcut_setup_dialog.h"
#include "tests/qt_app.h"
#include "tests/shell/gui_fixture.h"

namespace {

// One row: a form, the object name of one of its controls (empty for the form's own client
// size, which then reads only the rectangle's size) and the rectangle by design.
struct SPlaceRow {
    const char* form;
    const char* control;
    QRect rect;
    // Why the program departs from the rectangle, with the rectangle it builds instead.
    const char* allowance = nullptr;
    QRect allowed = {};
};

// Keep each area's rows together under its heading.
const std::vector<SPlaceRow> kPlaces = {
    // ---- Application shell dialogs
    {"ShortCutSetupForm", "", {0, 0, 650, 353}},
    // The main window's client area: under its menu bar, the document area and the status bar.
    {"MainFormClient", "", {0, 0, 632, 411}},
    {"OpenFrame", "PaintBox1", {0, 5, 128, 128}},
    {"FormAbout", "", {0, 0, 382, 382}},

    // ---- Tool palette panes, option frames and preset editors

    // ---- Ruler frames and dialogs, colour range, font window
    {"FontWindow2", "", {0, 0, 312, 146}},

    // ---- Filter dialogs

    // ---- Controls and their dialogs
    {"DialogBaseForm", "", {0, 0, 320, 80}},
    {"DialogBaseForm", "ButtonOK", {216, 8, 88, 20}},
    {"DialogBaseForm", "ButtonCancel", {216, 40, 88, 20}},
    {"DockFloatForm", "", {0, 0, 196, 91}},
    {"ColorPickerForm", "", {0, 0, 488, 300}},
    {"ColorPickerForm", "FColorPicker", {11, 5, 284, 266}},
    {"ColorPickerForm", "FColorCell", {312, 8, 56, 56}},
    {"ColorPickerForm", "EditH", {344, 118, 32, 20}},
    {"ColorPickerForm", "EditS", {344, 142, 32, 20}},
    {"ColorPickerForm", "EditV", {344, 166, 32, 20}},
    {"ColorPickerForm", "EditU", {440, 118, 32, 20}},
    {"ColorPickerForm", "EditA", {440, 142, 32, 20}},
    {"ColorPickerForm", "EditL", {440, 166, 32, 20}},
    {"ColorPickerForm", "EditR", {344, 202, 32, 20}},
    {"ColorPickerForm", "EditG", {344, 226, 32, 20}},
    {"ColorPickerForm", "EditB", {344, 250, 32, 20}},
    {"ColorPickerForm", "ButtonOK", {384, 8, 88, 20}},
    {"ColorPickerForm", "ButtonCancel", {384, 40, 88, 20}},

};

// Opens one form, hands its top-level widget to `look` while it shows, then closes it.
using TLook = std::function<void(QWidget*)>;
using TOpener = std::function<void(const TLook&)>;

// For a modal dialog that its own Show function runs: looks at the modal widget once it shows,
// then cancels it.
[[maybe_unused]] void LookAtModal(const std::function<void()>& show, const TLook& look)
{
    QTimer::singleShot(0, [look] {
        QWidget* w = QApplication::activeModalWidget();
        EXPECT_NE(w, nullptr);
        if (!w) return;
        look(w);
        if (auto* d = dynamic_cast<QDialog*>(w)) d->reject();
        else w->close();
    });
    show();
}

const std::map<std::string, TOpener>& Openers()
{
    static const std::map<std::string, TOpener> openers = {
        // ---- Application shell dialogs
        {"ShortCutSetupForm",
         [](const TLook& look) {
             CShortCutMngr main;
             main.initShortCutAll();
             main.setType();
             LookAtModal([&] { ShowShortCutSetup(main, nullptr); }, look);
         }},
        {"MainFormClient",
         [](const TLook& look) {
             // A first start: not maximised, no size in the profile.
             GuiSession s;
             AppProfile().mainWinMax = false;
             AppProfile().mainWinSizeW = AppProfile().mainWinSizeH = -1;
             s.form.reset();
             s.form = std::make_unique<TMainForm>();
             s.form->show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(s.form.get()));
             // The client area is what the window holds under its menu bar.
             QWidget client;
             const int menu = s.form->menuBar()->geometry().bottom() + 1;
             client.resize(s.form->width(), s.form->height() - menu);
             look(&client);
         }},
        {"OpenFrame",
         [](const TLook& look) {
             TPreviewFileDialog dlg(nullptr, ofAllImagesR);
             dlg.show();
             ASSERT_NE(dlg.previewFrame(), nullptr);
             look(dlg.previewFrame());
         }},
        {"FormAbout",
         [](const TLook& look) {
             // A popup: it closes at the first key.
             QTimer::singleShot(0, [look] {
                 QWidget* w = QApplication::activePopupWidget();
                 if (!w) w = QApplication::activeModalWidget();
                 ASSERT_NE(w, nullptr);
                 look(w);
                 QTest::keyClick(w, Qt::Key_Escape);
             });
             ShowAboutBox(nullptr);
         }},

        // ---- Tool palette panes, option frames and preset editors

        // ---- Ruler frames and dialogs, colour range, font window
        {"FontWindow2",
         [](const TLook& look) {
             GuiSession s;
             TDrawWindow* w = s.newDocument(160, 120);
             ASSERT_NE(w, nullptr);
             s.form->toolSelection().setToolMode(tdFillText);
             QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
             QApplication::processEvents();
             ASSERT_NE(w->fontWindow(), nullptr);
             ASSERT_TRUE(w->fontWindow()->isVisible());
             look(w->fontWindow());
         }},

        // ---- Filter dialogs

        // ---- Controls and their dialogs
        {"DialogBaseForm",
         [](const TLook& look) {
             TDialogBaseForm dlg;
             dlg.show();
             look(&dlg);
         }},
        {"DockFloatForm",
         [](const TLook& look) {
             TDockFloatForm f(nullptr);
             f.show();
             look(f.client());
         }},
        {"ColorPickerForm",
         [](const TLook& look) {
             TColorPickerForm dlg;
             dlg.show();
             look(&dlg);
         }},

    };
    return openers;
}

bool Near(const QRect& a, const QRect& b)
{
    return std::abs(a.left() - b.left()) <= 2 && std::abs(a.top() - b.top()) <= 2 &&
           std::abs(a.width() - b.width()) <= 2 && std::abs(a.height() - b.height()) <= 2;
}

TEST(LayoutTable, EveryControlSitsAtItsPlace)
{
    TestApp();
    std::map<std::string, std::vector<const SPlaceRow*>> byForm;
    for (const SPlaceRow& row : kPlaces) byForm[row.form].push_back(&row);
    for (const auto& [form, rows] : byForm) {
        auto it = Openers().find(form);
        ASSERT_NE(it, Openers().end()) << "no opener for " << form;
        bool looked = false;
        it->second([&, &rows = rows, &form = form](QWidget* top) {
            looked = true;
            for (const SPlaceRow* row : rows) {
                const QRect want = row->allowance ? row->allowed : row->rect;
                if (!*row->control) {
                    EXPECT_TRUE(Near(QRect({0, 0}, top->size()), QRect({0, 0}, want.size())))
                        << form << " client " << top->width() << "x" << top->height() << ", want "
                        << want.width() << "x" << want.height();
                    continue;
                }
                auto* w = top->findChild<QWidget*>(QString::fromUtf8(row->control));
                EXPECT_NE(w, nullptr) << form << "." << row->control;
                if (!w) continue;
                const QRect g = w->geometry();
                EXPECT_TRUE(Near(g, want))
                    << form << "." << row->control << " at " << g.x() << "," << g.y() << " " << g.width()
                    << "x" << g.height() << ", want " << want.x() << "," << want.y() << " " << want.width()
                    << "x" << want.height();
            }
        });
        EXPECT_TRUE(looked) << form;
    }
}

}  // namespace
