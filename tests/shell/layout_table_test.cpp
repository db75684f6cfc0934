// Every form, pane, frame and dialog whose design gives places and sizes, walked from one table:
// each named control's rectangle in its parent's coordinates, and each form's client size, as the
// program builds them, within 2 pixels. A row that carries an allowance keeps a larger size where
// the toolkit's font would clip a caption at the designed one, and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/ui/base_form.h"
#include "tests/qt_app.h"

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

    // ---- Tool palette panes, option frames and preset editors

    // ---- Ruler frames and dialogs, colour range, font window

    // ---- Filter dialogs

    // ---- Controls and their dialogs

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

        // ---- Tool palette panes, option frames and preset editors

        // ---- Ruler frames and dialogs, colour range, font window

        // ---- Filter dialogs

        // ---- Controls and their dialogs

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
