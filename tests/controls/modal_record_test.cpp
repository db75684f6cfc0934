#include "controls/ui/modal_record.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/ui/base_form.h"
#include "tests/qt_app.h"

namespace {

// A form shown through DoShowModal, or a modal loop of another kind, is running: a second form is
// refused with a cancel and never shown; the record is clear again afterwards and the end hook runs
// once the outermost part has ended.
TEST(ModalRecord, ASecondFormIsRefusedWhileAModalPartRuns)
{
    TestApp();
    int ends = 0;
    SetModalEndHook([&] { ++ends; });
    QDialog first;
    QDialog second;
    int nested = -1;
    bool secondShown = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(InModalShow());
        EXPECT_EQ(ModalForm(), &first);
        EXPECT_TRUE(ProgramIsModal());
        QTimer::singleShot(0, [&] { secondShown = second.isVisible(); });
        nested = DoShowModal(second);
        first.done(kModalOk);
    });
    EXPECT_EQ(DoShowModal(first), kModalOk);
    EXPECT_EQ(nested, kModalCancel);
    EXPECT_FALSE(secondShown);
    EXPECT_FALSE(InModalShow());
    EXPECT_EQ(ModalForm(), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(ends, 1);

    {
        const CModalLoop waiting;
        EXPECT_TRUE(InModalLoop());
        EXPECT_TRUE(ModalShowRefused());
        EXPECT_EQ(DoShowModal(second), kModalCancel);
        EXPECT_FALSE(second.isVisible());
    }
    EXPECT_FALSE(ProgramIsModal());
    QApplication::processEvents();
    EXPECT_EQ(ends, 2);
    SetModalEndHook(nullptr);
}

}  // namespace
