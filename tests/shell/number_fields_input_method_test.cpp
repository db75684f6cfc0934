// Numbers typed with the input method on, in its kana mode, where it would compose digits in their
// wide forms: every number field takes the keys as typed, past the input method, and the Enter
// that follows sets the number typed.
#include <gtest/gtest.h>

#include <QDialog>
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
#include "tests/shell/dialog_fields.h"
#include "tests/shell/input_context_double.h"

namespace {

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
        Focus(d->findChild<TNumEdit*>(QStringLiteral("EdtOpaque")));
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
            Focus(d->findChild<TNumEdit*>(QStringLiteral("EdtWidth")));
            ime.type(QStringLiteral("320"));
            ime.enter();
        });
    }));
    EXPECT_EQ(doc.Width, 320);
}

}  // namespace
