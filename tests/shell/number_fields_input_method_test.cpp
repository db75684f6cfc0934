// Numbers typed with the input method on, in its kana mode, where it would compose digits in their
// wide forms: every number field takes the keys as typed, past the input method, and the Enter
// that follows sets the number typed.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDoubleSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "controls/num_mngr.h"
#include "controls/ui/color_picker_form.h"
#include "controls/ui/num_edits.h"
#include "shell/layer_dialog_values.h"
#include "shell/new_document_model.h"
#include "shell/ui/new_document_dialog.h"
#include "shell/ui/new_layer_dialog.h"
#include "tests/qt_app.h"
#include "tests/shell/input_context_double.h"

namespace {

// Gives the field the keyboard in its window, with its text selected as a click and a drag would.
void Focus(QWidget* field)
{
    QWidget* top = field->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([top] { return QGuiApplication::focusWindow() == top->windowHandle(); }));
    field->setFocus();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) spin->selectAll();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    ASSERT_EQ(QApplication::focusWidget(), field);
}

// Runs `drive` on the modal dialog once it shows; a dialog that its keys did not end is cancelled.
void WhenShown(const std::function<void(QWidget*)>& drive)
{
    QTimer::singleShot(0, [drive] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        drive(dlg);
        QTimer::singleShot(0, dlg, [dlg] {
            if (dlg->isVisible()) dlg->reject();
        });
    });
}

// A field of the control library: the number, its sign included, is what the model holds after
// Enter, and what the field shows.
TEST(NumberFieldsInputMethod, TheControlLibrarysNumberEditTakesTheKeysAsTyped)
{
    TestApp();
    TInputContextDouble ime;
    TNumMngr m;
    m.SetValues(nullptr, 5, -100, 100);
    QWidget window;
    auto* edit = new TNumEdit(&window);
    edit->setAssociate(&m);
    window.show();
    Focus(edit);
    ime.type(QStringLiteral("-12"));
    EXPECT_TRUE(ime.pending().isEmpty());
    ime.enter();
    EXPECT_EQ(m.Value(), -12.0f);
    EXPECT_EQ(edit->text(), QStringLiteral("-12"));
}

// The colour dialog's hexadecimal field takes its letters and digits as typed too: the input method
// would compose a-f into its reading.
TEST(NumberFieldsInputMethod, TheColourDialogsHexadecimalFieldTakesTheKeysAsTyped)
{
    TestApp();
    TInputContextDouble ime;
    TColorPickerForm dlg;
    dlg.show();
    Focus(dlg.EditSharp());
    ime.type(QStringLiteral("ff8000"));
    EXPECT_TRUE(ime.pending().isEmpty());
    EXPECT_EQ(dlg.EditSharp()->text(), QStringLiteral("ff8000"));
    EXPECT_FLOAT_EQ(dlg.Num(TColorPickerForm::fG).Value(), 128);
}

// The dialogs' number fields: Enter in the field sets the number and confirms the dialog.
TEST(NumberFieldsInputMethod, TheDialogsNumberFieldsTakeTheKeysAsTyped)
{
    TestApp();
    TInputContextDouble ime;
    TNewLayerValue layer;
    layer.Name = "L";
    WhenShown([&](QWidget* d) {
        Focus(d->findChild<QDoubleSpinBox*>(QStringLiteral("EdtOpaque")));
        ime.type(QStringLiteral("36"));
        EXPECT_TRUE(ime.pending().isEmpty());
        ime.enter();
    });
    EXPECT_TRUE(ShowNewLayerDialog(layer, nullptr));
    EXPECT_EQ(layer.Opaque, PercentToOpaque(36));

    TNewDocumentValue doc;
    doc.Name = "N";
    EXPECT_TRUE(ShowNewDocumentDialog(doc, nullptr, [&](QDialog&) {
        WhenShown([&](QWidget* d) {
            Focus(d->findChild<QDoubleSpinBox*>(QStringLiteral("EdtWidth")));
            ime.type(QStringLiteral("320"));
            ime.enter();
        });
    }));
    EXPECT_EQ(doc.Width, 320);
}

}  // namespace
