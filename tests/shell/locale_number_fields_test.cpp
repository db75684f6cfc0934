// Numbers typed and shown under a person's locale that writes a decimal comma (de_DE, ru_RU): every
// number field and dialog box shows the comma and reads it back, a period typed means the same, a
// step reads the text as shown, and a number typed past a box's maximum is held to it. Keys and
// clicks come in through the window system's entry, as a person's do.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

#include <functional>

#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"
#include "controls/ui/num_edits.h"
#include "brush/paint_param.h"
#include "image/tmtc.h"
#include "palette/tool_form_model.h"
#include "palette/ui/option_view.h"
#include "palette/ui/tool_form.h"
#include "shell/new_document_model.h"
#include "shell/ui/image_size_dialog.h"
#include "shell/ui/new_document_dialog.h"
#include "shell/ui/print_dialog.h"
#include "shell/ui/resolution_dialog.h"
#include "tests/process_locale.h"
#include "tests/qt_app.h"
#include "tests/shell/dialog_fields.h"
#include "tests/shell/gui_fixture.h"
#include "window/ui/print_document.h"

namespace {

const char* const kCommaLocales[] = {kGermanLocale, kRussianLocale};

// The keys of the text, each pressed and let go with its character, into the window with the
// keyboard.
void Keys(const QString& text)
{
    for (const QChar c : text)
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(), t, c.toUpper().unicode(), {},
                                                   QString(c));
            QWindowSystemInterface::flushWindowSystemEvents();
        }
}

void Key(int key, const QString& text = {})
{
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(), t, key, {}, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

void Return() { Key(Qt::Key_Return, QStringLiteral("\r")); }

// A left click at the point of w given, in its middle by default (a check box is clicked on its box).
void Click(QWidget* w, QPoint at = QPoint(-1, -1))
{
    QWidget* top = w->window();
    if (at.x() < 0) at = QPoint(w->width() / 2, w->height() / 2);
    const QPointF local = w->mapTo(top, QPointF(at));
    const QPointF global = top->mapToGlobal(local);
    // A second apart from the last click, so that no two make a double click.
    static ulong time = 1000000;
    time += 1000;
    QWindowSystemInterface::handleMouseEvent(top->windowHandle(), time, local, global, Qt::LeftButton, Qt::LeftButton,
                                             QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(top->windowHandle(), time + 50, local, global, Qt::NoButton,
                                             Qt::LeftButton, QEvent::MouseButtonRelease);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// One notch of the wheel over w, away from the person (up).
void WheelUp(QWidget* w)
{
    QWidget* top = w->window();
    const QPointF local = w->mapTo(top, QPointF(w->width() / 2, w->height() / 2));
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), local, top->mapToGlobal(local), QPoint(),
                                             QPoint(0, 120));
    QWindowSystemInterface::flushWindowSystemEvents();
}

template <class T>
T* Find(QWidget* dlg, const char* name)
{
    T* w = dlg->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The program starts with the toolkit's texts in Japanese, which makes Japanese the toolkit's
// default locale; the numbers must follow the person's locale all the same. Each case runs under
// both defaults.
const QLocale kToolkitDefaults[] = {QLocale(), QLocale(QLocale::Japanese, QLocale::Japan)};

// The control library's fields: an edit, and a label edited in place (the panes' fields, the
// filters' and the navigator's). "2,5" typed is 2.5, not 25; a period typed shows as a comma; a
// step and the wheel go from the number shown.
TEST(LocaleNumberFields, ControlLibraryFieldsShowAndTakeTheLocalesSeparator)
{
    TestApp();
    for (const char* name : kCommaLocales) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        SCOPED_TRACE(name);
        TNumMngr m;
        m.SetValues(nullptr, 1, 0, 500);
        QWidget window;
        window.resize(200, 100);
        auto* edit = new TNumEdit(&window);
        edit->setFormatString("%1.2f");
        edit->setAssociate(&m);
        auto* label = new TNumLabelEdit(&window);
        label->setGeometry(0, 40, 60, 20);
        label->setFormatString("%1.1f");
        label->setAssociate(&m);
        window.show();
        EXPECT_EQ(edit->text(), QStringLiteral("1,00"));
        EXPECT_EQ(label->Caption(), QStringLiteral("1,0"));

        Focus(edit);
        Keys(QStringLiteral("2,5"));
        EXPECT_FLOAT_EQ(m.Value(), 2.5f);
        EXPECT_EQ(label->Caption(), QStringLiteral("2,5"));
        Focus(edit);
        Keys(QStringLiteral("0.75,"));  // a period is the separator too; a second one is refused
        EXPECT_EQ(edit->text(), QStringLiteral("0,75"));
        EXPECT_FLOAT_EQ(m.Value(), 0.75f);

        Focus(edit);
        Keys(QStringLiteral("3,5"));
        Key(Qt::Key_Up);
        EXPECT_FLOAT_EQ(m.Value(), 4.5f);
        EXPECT_EQ(edit->text(), QStringLiteral("4,50"));
        WheelUp(edit);
        EXPECT_FLOAT_EQ(m.Value(), 5.5f);

        Click(label);
        ASSERT_TRUE(label->IsEditing());
        CaptureNumEdit().selectAll();
        Keys(QStringLiteral("12,5"));
        Return();
        EXPECT_FALSE(label->IsEditing());
        EXPECT_FLOAT_EQ(m.Value(), 12.5f);
        EXPECT_EQ(edit->text(), QStringLiteral("12,50"));
    }
}

// The option pane's 最大半径 of the real palette: "2,5" typed is a brush of 2.5 pixels, not 25.
TEST(LocaleNumberFields, BrushPaneMaximumRadiusTakesTheComma)
{
    // The toolkit puts the process under the environment's locale as it starts: it starts first.
    TestApp();
    for (const char* name : kCommaLocales) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        SCOPED_TRACE(name);
        GuiSession s;
        TToolForm* p = s.palette();
        ASSERT_NE(p, nullptr);
        TNumLabelEdit* radius = p->OptionView()->brushFrame()->row(eBrushControl::maxRadius).edit;
        QWindow* pane = radius->window()->windowHandle();
        radius->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([pane] { return QGuiApplication::focusWindow() == pane; }));
        Click(radius);
        ASSERT_TRUE(radius->IsEditing());
        CaptureNumEdit().selectAll();
        Keys(QStringLiteral("2,5"));
        Return();
        EXPECT_FLOAT_EQ(p->Model().aliasParam().FRadius, 2.5f);
        EXPECT_EQ(radius->Caption(), QStringLiteral("2,5"));
    }
}

// The dialogs' boxes: the image size dialog shows its percentage as "100" and takes "50,5" or
// "50.5" as 50.5 % (323 of 640 pixels, not 3232); the resolution dialog takes 20,5 cm.
TEST(LocaleNumberFields, DialogBoxesShowAndTakeTheLocalesSeparator)
{
    TestApp();
    for (const char* name : kCommaLocales)
        for (const QLocale& toolkit : kToolkitDefaults)
            for (const char* typed : {"50,5", "50.5"}) {
                ProcessLocale locale(name);
                ASSERT_TRUE(locale.Entered());
                QLocale::setDefault(toolkit);
                SCOPED_TRACE(std::string(name) + " " + toolkit.name().toStdString() + " " + typed);
                TImageSizeValue v{640, 480, ispCenterMiddle};
                WhenShown([typed](QDialog* d) {
                    auto* width = Find<QDoubleSpinBox>(d, "EdtWidth");
                    EXPECT_EQ(width->text(), QStringLiteral("100"));
                    Focus(width);
                    Keys(QString::fromLatin1(typed));
                    EXPECT_EQ(width->text(), QStringLiteral("50,5"));
                    Return();
                });
                ASSERT_TRUE(ShowImageSizeDialog(v, 72, nullptr));
                EXPECT_EQ(v.width, 323);
                EXPECT_EQ(v.height, 480);

                TResolutionValue r{1000, 500, 72};
                WhenShown([typed](QDialog* d) {
                    Find<QComboBox>(d, "CmbWidth")->setCurrentIndex(2);  // cm
                    auto* width = Find<QDoubleSpinBox>(d, "EdtWidth");
                    Focus(width);
                    Keys(QString::fromLatin1(typed).replace(QStringLiteral("50"), QStringLiteral("20")));
                    Return();
                });
                ASSERT_TRUE(ShowResolutionDialog(r, kResolutionMode, nullptr));
                EXPECT_EQ(r.width, 581);  // 20.5 cm at 72 pixels an inch
            }
}

// A number typed past a box's maximum is held to the maximum, whatever the locale: 20000 typed as
// the new document's width gives 10000, never the 2000 left when the last keystroke was refused.
TEST(LocaleNumberFields, ANumberTypedPastTheMaximumIsHeldToIt)
{
    TestApp();
    for (const char* name : {"C", kGermanLocale})
        for (const char* typed : {"20000", "10001", "99999"}) {
            ProcessLocale locale(name);
            ASSERT_TRUE(locale.Entered());
            SCOPED_TRACE(std::string(name) + " " + typed);
            TNewDocumentValue doc;
            doc.Name = "N";
            EXPECT_TRUE(ShowNewDocumentDialog(doc, nullptr, [&](QDialog&) {
                WhenShown([typed](QDialog* d) {
                    Focus(Find<QDoubleSpinBox>(d, "EdtWidth"));
                    Keys(QString::fromLatin1(typed));
                    Return();
                });
            }));
            EXPECT_EQ(doc.Width, 10000);
        }
}

// The print preview on a PDF printer (A4 at 600 dots an inch).
struct PrintPreview {
    PrintPreview()
    {
        TestApp();
        QPrinter& p = CurrentPrinter();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(testing::TempDir() + "locale_preview.pdf"));
        p.setResolution(600);
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageOrientation(QPageLayout::Portrait);
        p.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    }
    // Shows the dialog for a picture of the size and resolution given, lets drive work on it and
    // keeps the settings ("設定終了") unless drive ended the dialog.
    int run(TPrintValue& v, sSize picture, int32_t ppi, const std::function<void(QDialog*)>& drive)
    {
        WhenShown([drive](QDialog* d) {
            drive(d);
            if (d->isVisible()) d->done(kModalKeepSettings);
        });
        return ShowPrintPreviewDialog(v, picture, ppi, [](TMTC& img, const sRect&, sSize, int32_t) { img.fillAll(0); },
                                      nullptr);
    }
};

// Ticking the auto size ticks the centre box with it (greyed while fitted), and the settings kept
// say centred.
TEST(LocaleNumberFields, PrintPreviewAutoSizeTicksTheCentreBox)
{
    PrintPreview preview;
    TPrintValue v;
    v.Auto = false;
    v.Center = false;
    EXPECT_EQ(preview.run(v, {1000, 500}, 300,
                          [](QDialog* d) {
                              auto* center = Find<QCheckBox>(d, "ChkCenter");
                              EXPECT_FALSE(center->isChecked());
                              Click(Find<QCheckBox>(d, "ChkAutoSize"), QPoint(6, 8));
                              EXPECT_TRUE(Find<QCheckBox>(d, "ChkAutoSize")->isChecked());
                              EXPECT_TRUE(center->isChecked());
                              EXPECT_FALSE(center->isEnabled());
                              EXPECT_FALSE(Find<QDoubleSpinBox>(d, "NumX")->isEnabled());
                          }),
              kModalKeepSettings);
    EXPECT_TRUE(v.Auto);
    EXPECT_TRUE(v.Center);
}

// The sizes: shown with five significant digits in the locale's separator, a size typed past the
// maximum held to it (2000 mm gives 1000 mm, not 200), and a picture wider than a metre at its
// own resolution capped at a metre rather than the box widening its range to take it.
TEST(LocaleNumberFields, PrintPreviewSizesInTheLocaleAndWithinAMetre)
{
    TestApp();
    for (const char* name : kCommaLocales) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        SCOPED_TRACE(name);
        PrintPreview preview;
        TPrintValue v;
        v.Auto = false;
        v.Center = true;
        v.Scale = 1;
        // 640 pixels at 72 an inch: 225.7778 mm wide.
        preview.run(v, {640, 480}, 72, [](QDialog* d) {
            auto* w = Find<QDoubleSpinBox>(d, "NumW");
            EXPECT_EQ(w->text(), QStringLiteral("225,78"));
            Find<QComboBox>(d, "CmbW")->setCurrentIndex(2);  // cm
            EXPECT_EQ(w->text(), QStringLiteral("22,578"));
            Find<QComboBox>(d, "CmbW")->setCurrentIndex(3);  // mm
            for (const char* typed : {"2000", "5000"}) {
                Focus(w);
                Keys(QString::fromLatin1(typed));
                Key(Qt::Key_Tab, QStringLiteral("\t"));
                EXPECT_DOUBLE_EQ(w->value(), 1000.0) << typed;
            }
            Focus(w);
            Keys(QStringLiteral("150,5"));
            Key(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_EQ(w->text(), QStringLiteral("150,5"));
        });
        EXPECT_NEAR(v.Scale * 225.7778f, 150.5f, 0.01f);

        // 4000 pixels at 72 an inch would be 1411 mm: the copy is a metre wide, and so it prints.
        TPrintValue wide;
        wide.Auto = false;
        wide.Center = true;
        wide.Scale = 1;
        preview.run(wide, {4000, 3000}, 72, [](QDialog* d) {
            auto* w = Find<QDoubleSpinBox>(d, "NumW");
            EXPECT_DOUBLE_EQ(w->maximum(), 1000.0);
            EXPECT_EQ(w->text(), QStringLiteral("1000"));
            EXPECT_EQ(Find<QDoubleSpinBox>(d, "NumH")->text(), QStringLiteral("750"));
            Focus(w);
            Keys(QStringLiteral("1200"));
            Key(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_DOUBLE_EQ(w->value(), 1000.0);
        });
        EXPECT_NEAR(wide.Scale * 1411.1111f, 1000.0f, 0.05f);
    }
}

}  // namespace
