// Numbers typed and shown under a person's locale: every number field and dialog box shows the
// locale's decimal separator and reads a text by one rule (digits, a leading minus and the first
// decimal separator kept, group separators and everything else dropped), a step reads the text as
// shown and goes ten times as far with Shift, a field shows the number it will use, and a number
// typed past a box's maximum is held to it. Keys and clicks come in through the window system's
// entry, as a person's do.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "controls/color_model.h"
#include "document/paper.h"
#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/color_picker_form.h"
#include "controls/ui/color_picker_view.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/num_popup.h"
#include "brush/paint_param.h"
#include "filters/ui/filter_form.h"
#include "image/tmtc.h"
#include "palette/tool_form_model.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/option_view.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/event_pane.h"
#include "palette/ui/gradient_editor.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/preset_windows.h"
#include "palette/ui/tone_editor.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/transform_ruler_frames.h"
#include "palette/ui/view_panes.h"
#include "shell/new_document_model.h"
#include "shell/layer_dialog_values.h"
#include "shell/ui/image_size_dialog.h"
#include "shell/ui/jpeg_option_dialog.h"
#include "shell/ui/navigator_size_dialog.h"
#include "shell/ui/new_layer_dialog.h"
#include "shell/ui/preference_dialog.h"
#include "shell/ui/new_document_dialog.h"
#include "shell/ui/print_dialog.h"
#include "shell/ui/resolution_dialog.h"
#include "shell/ui/value_dialogs.h"
#include "window/ui/print_document.h"
#include "tests/process_locale.h"
#include "tests/qt_app.h"
#include "tests/shell/dialog_fields.h"
#include "tests/shell/test_printer.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/system_input.h"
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

void Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = {})
{
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(), t, key, mods, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

void Return() { Key(Qt::Key_Return, QStringLiteral("\r")); }

// A left click at the point of w given, in its middle by default (a check box is clicked on its box).
void Click(QWidget* w, QPoint at = QPoint(-1, -1)) { SystemClick(w, at); }

// One notch of the wheel over w, away from the person (up).
void WheelUp(QWidget* w, Qt::KeyboardModifiers mods = {})
{
    QWidget* top = w->window();
    const QPointF local = w->mapTo(top, QPointF(w->width() / 2, w->height() / 2));
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), local, top->mapToGlobal(local), QPoint(),
                                             QPoint(0, 120), mods);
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
// filters' and the navigator's). "2,5" typed is 2.5, not 25; a point typed is dropped, as a group
// separator of the locale, and so is a second comma; a step and the wheel go from the number shown.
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
        Keys(QStringLiteral("0,7.5,"));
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

// The dialogs' boxes: the image size dialog shows its percentage as "100" and takes "50,5" as
// 50.5 % (323 of 640 pixels, not 3232), while "50.5" is 505 %, the point a group separator; the
// resolution dialog takes 20,5 cm.
TEST(LocaleNumberFields, DialogBoxesShowAndTakeTheLocalesSeparator)
{
    TestApp();
    const struct {
        const char* typed;
        const char* shown;
        int32_t width, resolutionWidth;
    } cases[] = {{"50,5", "50,5", 323, 581}, {"50.5", "505", 3232, 5811}};
    for (const char* name : kCommaLocales)
        for (const QLocale& toolkit : kToolkitDefaults)
            for (const auto& c : cases) {
                ProcessLocale locale(name);
                ASSERT_TRUE(locale.Entered());
                QLocale::setDefault(toolkit);
                SCOPED_TRACE(std::string(name) + " " + toolkit.name().toStdString() + " " + c.typed);
                TImageSizeValue v{640, 480, ispCenterMiddle};
                WhenShown([&c](QDialog* d) {
                    auto* width = Find<TNumEdit>(d, "EdtWidth");
                    EXPECT_EQ(width->text(), QStringLiteral("100"));
                    Focus(width);
                    Keys(QString::fromLatin1(c.typed));
                    EXPECT_EQ(width->text(), QString::fromLatin1(c.shown));
                    Return();
                });
                ASSERT_TRUE(ShowImageSizeDialog(v, 72, nullptr));
                EXPECT_EQ(v.width, c.width);
                EXPECT_EQ(v.height, 480);

                TResolutionValue r{1000, 500, 72};
                WhenShown([&c](QDialog* d) {
                    Find<QComboBox>(d, "CmbWidth")->setCurrentIndex(2);  // cm
                    auto* width = Find<TNumEdit>(d, "EdtWidth");
                    Focus(width);
                    Keys(QString::fromLatin1(c.typed).replace(QStringLiteral("50"), QStringLiteral("20")));
                    Return();
                });
                ASSERT_TRUE(ShowResolutionDialog(r, kResolutionMode, nullptr));
                EXPECT_EQ(r.width, c.resolutionWidth);  // 20.5 (or 205) cm at 72 pixels an inch
            }
}

// The image size dialog's pixel group names the size the picture gets, rounded as it is: 50 % of
// 641 pixels is 321 (320.5 made whole away from zero), in its title and in the picture.
TEST(LocaleNumberFields, TheImageSizeTitleNamesTheSizeMade)
{
    TestApp();
    for (const char* name : {"C", kGermanLocale}) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        TImageSizeValue v{641, 480, ispCenterMiddle};
        WhenShown([](QDialog* d) {
            Focus(Find<TNumEdit>(d, "EdtWidth"));
            Keys(QStringLiteral("50"));
            Key(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_EQ(Find<QGroupBox>(d, "GrpPixel")->title(), QString::fromUtf8("ピクセル ( 321 × 480 px )"));
            Return();
        });
        ASSERT_TRUE(ShowImageSizeDialog(v, 72, nullptr));
        EXPECT_EQ(v.width, 321) << name;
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
                    Focus(Find<TNumEdit>(d, "EdtWidth"));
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
        UseTestPrinter(testing::TempDir() + "locale_preview.pdf");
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
                              EXPECT_FALSE(Find<TNumEdit>(d, "NumX")->isEnabled());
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
            auto* w = Find<TNumEdit>(d, "NumW");
            EXPECT_EQ(w->text(), QStringLiteral("225,78"));
            Find<QComboBox>(d, "CmbW")->setCurrentIndex(2);  // cm
            EXPECT_EQ(w->text(), QStringLiteral("22,578"));
            Find<QComboBox>(d, "CmbW")->setCurrentIndex(3);  // mm
            for (const char* typed : {"2000", "5000"}) {
                Focus(w);
                Keys(QString::fromLatin1(typed));
                Key(Qt::Key_Tab, QStringLiteral("\t"));
                EXPECT_FLOAT_EQ(w->Associate()->Value(), 1000.0f) << typed;
                EXPECT_EQ(w->text(), QStringLiteral("1000")) << typed;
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
            auto* w = Find<TNumEdit>(d, "NumW");
            EXPECT_FLOAT_EQ(w->Associate()->ValueMax(), 1000.0f);
            EXPECT_EQ(w->text(), QStringLiteral("1000"));
            EXPECT_EQ(Find<TNumEdit>(d, "NumH")->text(), QStringLiteral("750"));
            Focus(w);
            Keys(QStringLiteral("1200"));
            Key(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_FLOAT_EQ(w->Associate()->Value(), 1000.0f);
        });
        EXPECT_NEAR(wide.Scale * 1411.1111f, 1000.0f, 0.05f);
    }
}

// The page setup (the toolkit's own dialog) shows its margins and paper with the locale's separator
// and takes a typed "5,5" as 5.5 mm, also while the toolkit's default locale is the Japanese its
// texts speak.
TEST(LocaleNumberFields, PageSetupShowsAndTakesTheLocalesSeparator)
{
    for (const char* name : {kGreekLocale, kGermanLocale})
        for (const QLocale& toolkit : kToolkitDefaults) {
            PrintPreview preview;  // a PDF printer on A4 with margins of 10 mm
            ProcessLocale locale(name);
            ASSERT_TRUE(locale.Entered());
            QLocale::setDefault(toolkit);
            SCOPED_TRACE(std::string(name) + " " + toolkit.name().toStdString());
            QTimer::singleShot(0, [] {
                auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(Find<QDoubleSpinBox>(d, "pageWidth")->text(), QStringLiteral("210,00mm"));
                auto* left = Find<QDoubleSpinBox>(d, "leftMargin");
                EXPECT_EQ(left->text(), QStringLiteral("10,00mm"));
                Focus(left);
                Keys(QStringLiteral("5,5"));
                EXPECT_EQ(left->text(), QStringLiteral("5,5mm"));
                Return();
            });
            EXPECT_TRUE(ShowPageSetupDialog(nullptr));
            EXPECT_NEAR(CurrentPrinter().pageLayout().margins(QPageLayout::Millimeter).left(), 5.5, 0.01);
        }
}

// ---------------------------------------------------------------- every kind of field, one rule

// What a person types under their locale and the number it means there: the locale's decimal
// separator read as one, a group separator of any kind (and the other mark, which is a group
// separator there) dropped.
struct STyped {
    const char* locale;
    const char* text;
    double meant;
};
const STyped kTyped[] = {
    {kGermanLocale, "1.000", 1000},           {kGermanLocale, "2.500,5", 2500.5},
    {kGermanLocale, "50,5", 50.5},            {kGermanLocale, "1,5", 1.5},
    {kRussianLocale, "50,5", 50.5},           {kRussianLocale, "1\u00A0000", 1000},
    {kFrenchLocale, "1\u202F000", 1000},      {kFrenchLocale, "1\u00A0000", 1000},
    {kFrenchLocale, "1 000", 1000},           {kFrenchLocale, "72,5", 72.5},
    {kChineseLocale, "1,000", 1000},          {kChineseLocale, "640.5", 640.5},
    {"C", "1,000", 1000},                     {"C", "12 3", 123},
    {"C", "1000.5", 1000.5},
};

// A number as a field uses it: held to its range, and made whole, halfway away from zero, where
// the field takes whole numbers only.
double Used(double meant, double lo, double hi, bool whole)
{
    const double v = std::clamp(meant, lo, hi);
    return whole ? std::trunc(v + 0.5) : v;
}

// What one field made of a text typed into it: the number it uses, the text it shows after the
// text was committed and the pattern it shows numbers with, and the range (and wholeness) that
// held it.
struct SFieldResult {
    double used = -1;
    double tolerance = 0;  // of a number the test reads back from what the field keeps
    QString shown;
    std::string format;
    double lo = 0, hi = 0;
    bool whole = false;
};

// One kind of field, driven in a session of the main window with a document.
struct SFieldKind {
    const char* name;
    bool inPlace;  // an edit over a label, which Space ends as Enter does
    std::function<SFieldResult(GuiSession&, const QString&)> type;
};

// Gives the keyboard to the window of w and waits until the window system says so.
bool ActivateWindowOf(QWidget* w)
{
    QWidget* top = w->window();
    top->activateWindow();
    return QTest::qWaitFor([top] { return QGuiApplication::focusWindow() == top->windowHandle(); });
}

// The main window opens a filter dialog; drive works on it while it is shown, then it is cancelled.
void WithFilterDialog(GuiSession& s, int command, const std::function<void(TFormFilter&)>& drive)
{
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* f = dynamic_cast<TFormFilter*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        shown = true;
        drive(*f);
        if (f->isVisible()) f->reject();
    });
    s.form->execute(command);
    EXPECT_TRUE(shown);
}

const SFieldKind kFieldKinds[] = {
    // A numeric edit: the custom filter's "×", 1 to 9999.
    {"numeric edit", false,
     [](GuiSession& s, const QString& text) {
         SFieldResult r;
         WithFilterDialog(s, 201, [&](TFormFilter& f) {
             auto* e = f.findChild<TNumEdit*>(QStringLiteral("EditS"));
             ASSERT_NE(e, nullptr);
             Focus(e);
             Keys(text);
             r.lo = e->Associate()->ValueMin(), r.hi = e->Associate()->ValueMax();
             r.used = e->Associate()->Value();
             Key(Qt::Key_Tab, QStringLiteral("\t"));
             r.shown = e->text();
             r.format = e->FormatString();
         });
         return r;
     }},
    // A label edited in place: the brush pane's 最大半径, 0.1 to 500.
    {"in-place label edit", true,
     [](GuiSession& s, const QString& text) {
         SFieldResult r;
         TToolForm* p = s.palette();
         TNumLabelEdit* radius = p->OptionView()->brushFrame()->row(eBrushControl::maxRadius).edit;
         if (!ActivateWindowOf(radius)) return r;
         Click(radius);
         if (!radius->IsEditing()) return r;
         CaptureNumEdit().selectAll();
         Keys(text);
         Return();
         r.lo = radius->Associate()->ValueMin(), r.hi = radius->Associate()->ValueMax();
         r.used = p->Model().aliasParam().FRadius;
         r.shown = radius->Caption();
         r.format = radius->FormatString();
         return r;
     }},
    // The field beside a popup slider, edited in place: the navigator's zoom, 3.125 to 3200 %.
    {"popup slider field", true,
     [](GuiSession& s, const QString& text) {
         SFieldResult r;
         TNumLabelEditPopup* zoom = WaitForPanes(*s.form)->navigator()->EdtDispScale();
         if (!ActivateWindowOf(zoom)) return r;
         Click(zoom, zoom->LabelRect().center());
         if (!CaptureNumEdit().isVisible()) return r;
         CaptureNumEdit().selectAll();
         Keys(text);
         Return();
         r.lo = zoom->Associate()->ValueMin(), r.hi = zoom->Associate()->ValueMax();
         r.used = s.form->AC()->paneZoomLevel() * 100.0;
         r.shown = zoom->Text();
         r.format = zoom->FormatString();
         return r;
     }},
    // A field of the free transform's frame, edited in place: the width, 0.1 to 1600 %.
    {"free transform width", true,
     [](GuiSession& s, const QString& text) {
         SFieldResult r;
         TDrawWindow* w = s.form->AC();
         s.form->execute(103);  // the layer's free transform
         if (!w || !w->isFreeTransform()) return r;
         TFrameOptFreeTransform* f = s.palette()->OptionView()->toolOptions()->transformFrame();
         TNumLabelEdit* width = f->edtWidth;
         if (ActivateWindowOf(width)) {
             Click(width);
             if (width->IsEditing()) {
                 CaptureNumEdit().selectAll();
                 Keys(text);
                 Return();
                 r.lo = width->Associate()->ValueMin(), r.hi = width->Associate()->ValueMax();
                 r.used = w->document()->getSelectTransform()->scaleW();
                 r.shown = width->Caption();
                 r.format = width->FormatString();
             }
         }
         Click(f->btnCancel);
         EXPECT_FALSE(w->isFreeTransform());
         return r;
     }},
    // A dialog's box of whole pixels: the image size's width, 640 pixels before.
    {"image size width", false,
     [](GuiSession&, const QString& text) {
         SFieldResult r;
         r.whole = true;
         TImageSizeValue v{640, 480, ispCenterMiddle};
         WhenShown([&](QDialog* d) {
             auto* w = Find<TNumEdit>(d, "EdtPixelW");
             Focus(w);
             Keys(text);
             Key(Qt::Key_Tab, QStringLiteral("\t"));
             r.lo = w->Associate()->ValueMin(), r.hi = w->Associate()->ValueMax();
             r.shown = w->text();
             Return();
         });
         ShowImageSizeDialog(v, 72, nullptr);
         r.used = v.width;
         r.format = "%1.0f";
         return r;
     }},
    // The new document's width in pixels, whose box keeps fractions: it shows the width the
    // document gets, and shows it again when it opens next.
    {"new document width", false,
     [](GuiSession&, const QString& text) {
         SFieldResult r;
         r.whole = true;
         TNewDocumentValue doc;
         doc.Name = "N";
         // A picture left on the clipboard by an earlier test would give the dialog its size.
         QGuiApplication::clipboard()->clear();
         ShowNewDocumentDialog(doc, nullptr, [&](QDialog&) {
             WhenShown([&](QDialog* d) {
                 Find<QComboBox>(d, "CmbWidth")->setCurrentIndex(0);  // pixels
                 auto* w = Find<TNumEdit>(d, "EdtWidth");
                 Focus(w);
                 Keys(text);
                 Key(Qt::Key_Tab, QStringLiteral("\t"));
                 r.lo = w->Associate()->ValueMin(), r.hi = w->Associate()->ValueMax();
                 r.shown = w->text();
                 Return();
             });
         });
         r.used = doc.Width;
         r.format = "%1.0f";
         TNewDocumentValue again;
         ShowNewDocumentDialog(again, nullptr, [&](QDialog&) {
             WhenShown([&](QDialog* d) {
                 EXPECT_EQ(Find<TNumEdit>(d, "EdtWidth")->text(), QString::number(doc.Width)) << "opened again";
             });
         });
         return r;
     }},
    // The print preview's width in millimetres, of 640 pixels at 72 an inch (225.78 mm).
    {"print preview width", false,
     [](GuiSession&, const QString& text) {
         SFieldResult r;
         PrintPreview preview;
         TPrintValue v;
         v.Auto = false;
         v.Center = true;
         v.Scale = 1;
         preview.run(v, {640, 480}, 72, [&](QDialog* d) {
             auto* w = Find<TNumEdit>(d, "NumW");
             Find<QComboBox>(d, "CmbW")->setCurrentIndex(3);  // mm
             Focus(w);
             Keys(text);
             Key(Qt::Key_Tab, QStringLiteral("\t"));
             r.lo = w->Associate()->ValueMin(), r.hi = w->Associate()->ValueMax();
             r.shown = w->text();
             r.format = "%1.5g";
         });
         r.used = v.Scale * 225.77778;
         r.tolerance = 0.01;
         return r;
     }},
};

// Every kind of field reads a text alike under each locale, and shows the number it uses.
TEST(LocaleNumberFields, EveryKindOfFieldReadsATextByTheOneRule)
{
    TestApp();
    std::vector<std::string> locales;
    for (const STyped& t : kTyped)
        if (std::find(locales.begin(), locales.end(), t.locale) == locales.end()) locales.push_back(t.locale);
    for (const std::string& name : locales) {
        ProcessLocale locale(name.c_str());
        ASSERT_TRUE(locale.Entered());
        AppProfile().FloatFormCount = 0;
        GuiSession s;
        ASSERT_NE(s.palette(), nullptr);
        TDrawWindow* win = s.newDocument(400, 300);
        ASSERT_NE(win, nullptr);
        ASSERT_TRUE(PanesBoundTo(*s.form, win));
        for (const STyped& t : kTyped) {
            if (t.locale != name) continue;
            const QString text = QString::fromUtf8(t.text);
            for (const SFieldKind& k : kFieldKinds) {
                // Space ends an in-place edit as Enter does, so a blank is never typed into one.
                if (k.inPlace && text.contains(u' ')) continue;
                SCOPED_TRACE(name + " \"" + t.text + "\" into the " + k.name);
                const SFieldResult r = k.type(s, text);
                ASSERT_LT(r.lo, r.hi) << "the field was not reached";
                const double want = Used(t.meant, r.lo, r.hi, r.whole);
                EXPECT_NEAR(r.used, want, std::max(want * 1e-6, r.tolerance));
                // What the field shows is the number it uses, as its pattern shows that number.
                float read = -1;
                EXPECT_TRUE(TextToNumber(read, r.shown.toStdString(), false)) << r.shown.toStdString();
                EXPECT_EQ(FormatNumber(r.format, read), FormatNumber(r.format, float(r.used)))
                    << r.shown.toStdString();
            }
        }
    }
}

// Up, Down and the wheel step from the number shown; with Shift ten steps.
TEST(LocaleNumberFields, ShiftStepsTenTimesInEveryKindOfField)
{
    TestApp();
    ProcessLocale locale(kGermanLocale);
    ASSERT_TRUE(locale.Entered());
    AppProfile().FloatFormCount = 0;
    GuiSession s;
    ASSERT_NE(s.palette(), nullptr);
    TDrawWindow* win = s.newDocument(400, 300);
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(PanesBoundTo(*s.form, win));
    // Typed, then each step in turn: Up with Shift, the wheel with Shift, Down.
    const auto steps = [](QWidget* wheelOver) {
        Key(Qt::Key_Up, {}, Qt::ShiftModifier);
        WheelUp(wheelOver, Qt::ShiftModifier);
        Key(Qt::Key_Down);
    };
    const double want = 50.5 + 10 + 10 - 1;

    // A numeric edit of whole numbers.
    WithFilterDialog(s, 201, [&](TFormFilter& f) {
        auto* e = f.findChild<TNumEdit*>(QStringLiteral("EditS"));
        ASSERT_NE(e, nullptr);
        Focus(e);
        Keys(QStringLiteral("50"));
        steps(e);
        EXPECT_EQ(e->text(), QStringLiteral("69"));
        EXPECT_FLOAT_EQ(e->Associate()->Value(), 69.0f) << "numeric edit";
    });
    // A label edited in place.
    TNumLabelEdit* radius = s.palette()->OptionView()->brushFrame()->row(eBrushControl::maxRadius).edit;
    ASSERT_TRUE(ActivateWindowOf(radius));
    Click(radius);
    ASSERT_TRUE(radius->IsEditing());
    CaptureNumEdit().selectAll();
    Keys(QStringLiteral("50,5"));
    steps(&CaptureNumEdit());
    EXPECT_EQ(CaptureNumEdit().text(), QStringLiteral("69,5"));
    Return();
    EXPECT_FLOAT_EQ(s.palette()->Model().aliasParam().FRadius, want) << "in-place label edit";
    // The field of a popup slider, edited in place.
    TNumLabelEditPopup* zoom = WaitForPanes(*s.form)->navigator()->EdtDispScale();
    ASSERT_TRUE(ActivateWindowOf(zoom));
    Click(zoom, zoom->LabelRect().center());
    ASSERT_TRUE(CaptureNumEdit().isVisible());
    CaptureNumEdit().selectAll();
    Keys(QStringLiteral("50,5"));
    steps(&CaptureNumEdit());
    Return();
    EXPECT_FLOAT_EQ(zoom->Associate()->Value(), want) << "popup slider field";
    // A dialog's box: the image size's percentage of 640 pixels.
    TImageSizeValue v{640, 480, ispCenterMiddle};
    WhenShown([&](QDialog* d) {
        auto* w = Find<TNumEdit>(d, "EdtWidth");
        Focus(w);
        Keys(QStringLiteral("50,5"));
        steps(w);
        EXPECT_EQ(w->text(), QStringLiteral("69,5"));
        Return();
    });
    ASSERT_TRUE(ShowImageSizeDialog(v, 72, nullptr));
    EXPECT_EQ(v.width, 445) << "dialog box";  // 69.5 % of 640
}

// The colour pane's hue field, edited in place: the text stays as typed while it is typed, though
// the pane rounds the hue it takes from each keystroke, and Enter gives the number typed, brought
// round into 0..360 as a hue is.
TEST(LocaleNumberFields, TheHueFieldKeepsWhatIsTypedUntilEnter)
{
    TestApp();
    const struct {
        const char* locale;
        const char* typed;
        const char* shown;  // the editor's text before Enter
        float hue;          // after it
    } cases[] = {
        {"C", "1.25", "1.25", 1},        {"C", "2.75", "2.75", 3},    {kGermanLocale, "5,5,5", "5,55", 6},
        {kGermanLocale, "2,5", "2,5", 3}, {"C", "400", "400", 40},     {"C", "370", "370", 10},
        {"C", "-10", "-10", 350},
    };
    for (const auto& c : cases) {
        ProcessLocale locale(c.locale);
        ASSERT_TRUE(locale.Entered());
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        GuiSession s;
        TToolForm* p = s.palette();
        ASSERT_NE(p, nullptr);
        TColorPane& pane = *p->ColorPane();
        pane.ColSpaceChange(cpHSV);
        TColorPickerValue red;
        RGBToPickerValue({0.8f, 0.2f, 0.1f}, red);
        pane.Sampler()->setColors(red);
        TNumLabelEdit* h = pane.EdtCol(0);
        ASSERT_TRUE(ActivateWindowOf(h));
        Click(h);
        ASSERT_TRUE(h->IsEditing());
        CaptureNumEdit().selectAll();
        Keys(QString::fromUtf8(c.typed));
        EXPECT_EQ(CaptureNumEdit().text(), QString::fromUtf8(c.shown));
        Return();
        EXPECT_FALSE(h->IsEditing());
        EXPECT_FLOAT_EQ(pane.NumCol(0).Value(), c.hue);
        EXPECT_EQ(h->Caption(), QString::number(int(c.hue)));
    }
}

// ---------------------------------------------------------------- wrapping fields

// The main window with its palette and a document of 400 x 300, the panes bound to it, the panes
// floating as at a first start.
struct SDocumentSession {
    const bool fresh = (AppProfile().FloatFormCount = 0, true);
    GuiSession s;
    TToolForm* p = s.palette();
    TDrawWindow* win = p ? s.newDocument(400, 300) : nullptr;
    bool Ready() { return p && win && PanesBoundTo(*s.form, win); }
};

// How a person ends the typing of a number: Enter, Tab, a click elsewhere in the field's window, a
// click on the canvas (another window, which the window manager activates before the press comes),
// or a paste of the whole text over the field's own and then Enter.
enum class ETaken { Enter, Tab, ClickInWindow, ClickOnCanvas, Paste };

const char* Name(ETaken t)
{
    switch (t) {
        case ETaken::Enter: return "Enter";
        case ETaken::Tab: return "Tab";
        case ETaken::ClickInWindow: return "a click in the window";
        case ETaken::ClickOnCanvas: return "a click on the canvas";
        case ETaken::Paste: return "a paste";
    }
    return "";
}

// A press on another window of the program as it comes from the window system: the window manager
// activates that window first, which takes the keyboard from the field, and the press follows.
void ClickInAnotherWindow(QWidget* w)
{
    QWindowSystemInterface::handleWindowActivated(w->window()->windowHandle(), Qt::ActiveWindowFocusReason);
    QWindowSystemInterface::flushWindowSystemEvents();
    Click(w);
}

// Types text into the field that has the keyboard (its text selected); while typed runs before the
// number is taken as taken says. elsewhere is a harmless point of the field's window to click.
void TypeAndTake(const QString& text, ETaken taken, QWidget* elsewhere, QWidget* canvas,
                 const std::function<void()>& whileTyped = {})
{
    if (taken == ETaken::Paste) {
        QGuiApplication::clipboard()->setText(text);
        Key(Qt::Key_V, {}, Qt::ControlModifier);
    } else {
        Keys(text);
        if (whileTyped) whileTyped();
    }
    switch (taken) {
        case ETaken::Enter:
        case ETaken::Paste: Return(); break;
        case ETaken::Tab: Key(Qt::Key_Tab, QStringLiteral("\t")); break;
        case ETaken::ClickInWindow: Click(elsewhere); break;
        case ETaken::ClickOnCanvas: ClickInAnotherWindow(canvas); break;
    }
}

// While a number is typed it is held to the field's range, also where the value wraps, and the field
// keeps the text typed; once taken (Enter, Tab, a click anywhere else, a paste) the number itself is
// applied, clamped or brought round, and the field shows what became of it. Over the colour pane's S
// (0..100, no wrap), its H (-999..999 brought into 0..360) and the navigator's angle (-180..180 in
// the same), in each of the locales a person may write, and in the colour dialog's S and H.
TEST(LocaleNumberFields, ANumberIsHeldToTheRangeWhileTypedAndTakenAsTyped)
{
    TestApp();
    struct SUse {
        float typing, taken;
    };
    const struct {
        const char* typed;
        SUse sat, hue, angle;
    } rows[] = {
        {"1000", {100, 100}, {279, 280}, {180, -80}},  {"-1000", {100, 100}, {81, 80}, {-180, 80}},
        {"1080", {100, 100}, {279, 0}, {180, 0}},      {"400", {100, 100}, {40, 40}, {180, 40}},
        {"270", {100, 100}, {270, 270}, {180, -90}},   {"180", {100, 100}, {180, 180}, {180, 180}},
        {"-190", {100, 100}, {170, 170}, {-180, 170}}, {"150", {100, 100}, {150, 150}, {150, 150}},
        {"45", {45, 45}, {45, 45}, {45, 45}},
    };
    const ETaken allWays[] = {ETaken::Enter, ETaken::Tab, ETaken::ClickInWindow, ETaken::ClickOnCanvas,
                              ETaken::Paste};
    for (const char* localeName : {"C", kGermanLocale, kFrenchLocale}) {
        ProcessLocale locale(localeName);
        ASSERT_TRUE(locale.Entered());
        SDocumentSession d;
        ASSERT_TRUE(d.Ready());
        GuiSession& s = d.s;
        TToolForm* p = d.p;
        TDrawWindow* win = d.win;
        TColorPane& pane = *p->ColorPane();
        pane.ColSpaceChange(cpHSV);
        TColorPickerValue red;
        RGBToPickerValue({0.8f, 0.2f, 0.1f}, red);
        TNumLabelEditPopup* angle = WaitForPanes(*s.form)->navigator()->EdtDispRot();
        ASSERT_NE(angle, nullptr);

        // A field edited in place over a label (the colour pane's) or beside a popup slider (the
        // navigator's): start clicks the field, and the editor takes its place.
        const auto inPlace = [&](const char* name, TNumMngr& num, const std::function<void()>& start,
                                 const std::function<QString()> shown, const std::string& format, QWidget* elsewhere,
                                 SUse(*use)(const decltype(rows[0])&)) {
            for (const auto& row : rows)
                for (const ETaken taken : allWays) {
                    SCOPED_TRACE(std::string(localeName) + " " + name + ": " + row.typed + " taken by " +
                                 Name(taken));
                    pane.Sampler()->setColors(red);
                    ASSERT_TRUE(ActivateWindowOf(elsewhere));
                    start();
                    ASSERT_TRUE(CaptureNumEdit().isVisible());
                    CaptureNumEdit().selectAll();
                    QString typed = QString::fromLatin1(row.typed);
                    if (!num.IsSigned()) typed.remove(u'-');
                    TypeAndTake(QString::fromLatin1(row.typed), taken, elsewhere, win->canvas(), [&] {
                        EXPECT_EQ(CaptureNumEdit().text(), typed) << "while typed";
                        EXPECT_FLOAT_EQ(num.Value(), use(row).typing) << "while typed";
                    });
                    // Tab goes on to the next field's edit, which Esc leaves as it was.
                    if (CaptureNumEdit().isVisible()) Key(Qt::Key_Escape, QStringLiteral("\x1b"));
                    EXPECT_FALSE(CaptureNumEdit().isVisible());
                    EXPECT_FLOAT_EQ(num.Value(), use(row).taken);
                    EXPECT_EQ(shown(), QString::fromStdString(FormatNumber(format, use(row).taken)));
                }
        };
        TNumLabelEdit* sat = pane.EdtCol(1);
        inPlace(
            "colour pane S", pane.NumCol(1), [&] { Click(sat); }, [&] { return sat->Caption(); }, sat->FormatString(),
            pane.LblCol(1), [](const decltype(rows[0])& r) { return r.sat; });
        TNumLabelEdit* hue = pane.EdtCol(0);
        inPlace(
            "colour pane H", pane.NumCol(0), [&] { Click(hue); }, [&] { return hue->Caption(); }, hue->FormatString(),
            pane.LblCol(0), [](const decltype(rows[0])& r) { return r.hue; });
        inPlace(
            "navigator angle", *angle->Associate(), [&] { Click(angle, angle->LabelRect().center()); },
            [&] { return angle->Text(); }, angle->FormatString(), angle->parentWidget(),
            [](const decltype(rows[0])& r) { return r.angle; });
        // The angle taken turns the view.
        EXPECT_FLOAT_EQ(float(-double(win->paneViewRad()) * 180.0 / M_PI), angle->Associate()->Value());

        // The colour dialog's numeric edits: Enter would end the dialog, so Tab takes the number there.
        for (const TColorPickerForm::EField f : {TColorPickerForm::fS, TColorPickerForm::fH})
            for (const auto& row : rows)
                for (const ETaken taken : {ETaken::Tab, ETaken::ClickInWindow, ETaken::Paste}) {
                    const bool isHue = f == TColorPickerForm::fH;
                    SCOPED_TRACE(std::string(localeName) + " colour dialog " + (isHue ? "H: " : "S: ") + row.typed +
                                 " taken by " + Name(taken));
                    const SUse use = isHue ? row.hue : row.sat;
                    TColorPickerForm dlg;
                    dlg.setValue(red);
                    dlg.show();
                    Focus(dlg.Edit(f));
                    TypeAndTake(QString::fromLatin1(row.typed), taken, dlg.EditSharp(), nullptr,
                                [&] { EXPECT_FLOAT_EQ(dlg.Num(f).Value(), use.typing) << "while typed"; });
                    EXPECT_FLOAT_EQ(dlg.Num(f).Value(), use.taken);
                    EXPECT_EQ(dlg.Edit(f)->text(),
                              QString::fromStdString(FormatNumber(dlg.Edit(f)->FormatString(), use.taken)));
                }
    }
}

// The brush's rotation, the figure under the nib edited in place, and the rotation dialog's box bring
// a number round into -180..180 as the other fields do.
TEST(LocaleNumberFields, TheBrushRotationAndTheRotationDialogBringTheNumberRound)
{
    TestApp();
    ProcessLocale locale("C");
    ASSERT_TRUE(locale.Entered());
    SDocumentSession d;
    ASSERT_TRUE(d.Ready());
    TToolForm* p = d.p;
    TDrawWindow* win = d.win;
    const struct {
        const char* typed;
        float rotation;  // a rotation of -999..999 wrapping in -180..180
    } cases[] = {
        {"1000", -80}, {"-1000", 80}, {"1080", 0}, {"400", 40},
        {"200", -160}, {"-200", 160}, {"180", 180}, {"-180", -180},
    };
    TAspectRotation* nib = p->OptionView()->brushFrame()->aspRot();
    ASSERT_NE(nib, nullptr);
    for (const auto& c : cases)
        for (const ETaken taken : {ETaken::Enter, ETaken::ClickInWindow, ETaken::ClickOnCanvas}) {
            SCOPED_TRACE(std::string("brush rotation: ") + c.typed + " taken by " + Name(taken));
            ASSERT_TRUE(ActivateWindowOf(nib));
            Click(nib, nib->RotationRect().center());
            ASSERT_TRUE(CaptureNumEdit().isVisible());
            CaptureNumEdit().selectAll();
            TypeAndTake(QString::fromLatin1(c.typed), taken, nib->parentWidget(), win->canvas());
            EXPECT_FLOAT_EQ(nib->Rotation(), c.rotation);
            EXPECT_FLOAT_EQ(p->Model().aliasParam().FRotation, c.rotation);
        }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("rotation dialog: ") + c.typed);
        float degree = 0;
        WhenShown([&](QDialog* d) {
            Focus(Find<TNumEdit>(d, "EdtValue"));
            Keys(QString::fromLatin1(c.typed));
            Return();
        });
        ASSERT_TRUE(ShowRotationDialog(degree, nullptr));
        EXPECT_FLOAT_EQ(degree, c.rotation);
    }
}

// ---------------------------------------------------------------- every value shown whole

// The numeric fields under root whose room for text is less than their widest value needs, named
// by where they were met, their hint or name and the text that would not fit.
std::vector<std::string> CutNumbers(QWidget* root, const std::string& where)
{
    std::vector<std::string> cut;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        QString widest;
        int room = 0;
        if (auto* l = dynamic_cast<TNumLabel*>(w)) {
            if (!l->Associate()) continue;
            const TNumMngr& m = *l->Associate();
            // A label shows the value only, which a wrapping value holds within its turn; what is
            // typed beyond it goes into the in-place editor, looked at below.
            widest = m.WrapAround() ? WidestNumberText(l->fontMetrics(), l->FormatString(), m.WrapMin(), m.WrapMax())
                                    : WidestNumberText(l->fontMetrics(), l->FormatString(), m.ValueMin(), m.ValueMax());
            room = l->TextRoom();
        } else if (auto* p = dynamic_cast<TNumLabelEditPopup*>(w)) {
            if (!p->Associate()) continue;
            const TNumMngr& m = *p->Associate();
            widest = WidestNumberText(p->fontMetrics(), p->FormatString(), m.ValueMin(), m.ValueMax());
            room = p->LabelRect().width();
        } else if (auto* e = dynamic_cast<TNumEdit*>(w)) {
            if (!e->Associate() || e == &CaptureNumEdit()) continue;
            const TNumMngr& m = *e->Associate();
            widest = WidestNumberText(e->fontMetrics(), e->FormatString(), m.ValueMin(), m.ValueMax());
            room = LineEditTextRoom(*e, e->width(), e->hasFrame());
        } else {
            continue;
        }
        if (w->fontMetrics().horizontalAdvance(widest) > room) {
            const QString id = w->objectName().isEmpty() ? w->toolTip().section(u'|', 0, 0) : w->objectName();
            cut.push_back(where + ": " + id.toStdString() + " \"" + widest.toStdString() + "\"");
        }
    }
    return cut;
}

std::vector<std::string> CutNumbersOnScreen(const std::string& where)
{
    std::vector<std::string> cut;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (const std::string& c : CutNumbers(top, where)) cut.push_back(c);
    return cut;
}

// Runs fn, which shows a modal window, and looks at that window while it is up.
void CutNumbersOfModal(std::vector<std::string>& cut, const std::string& where, const std::function<void()>& fn)
{
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget* m = QApplication::activeModalWidget();
        ASSERT_NE(m, nullptr) << where;
        shown = true;
        for (const std::string& c : CutNumbers(m, where)) cut.push_back(c);
        if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
    });
    fn();
    EXPECT_TRUE(shown) << where;
}

// Every numeric label, field and box of the palette (for every tool, in both option layouts and
// each colour space), of the editors, the dialogs and the filters is wide enough for the widest
// value of its range (a label of a wrapping value, of its turn), in the width a comma-writing
// locale gives it; and the editor that takes a label's place for an in-place edit is too, for the
// whole range.
TEST(LocaleNumberFields, EveryNumberIsShownWhole)
{
    TestApp();
    ProcessLocale locale(kGermanLocale);
    ASSERT_TRUE(locale.Entered());
    SDocumentSession d;
    ASSERT_TRUE(d.Ready());
    GuiSession& s = d.s;
    TToolForm* p = d.p;
    std::vector<std::string> cut;
    const auto add = [&cut](const std::vector<std::string>& more) { cut.insert(cut.end(), more.begin(), more.end()); };
    for (const TColorPickerSpace space : {cpRGB, cpHSV, cpHSL}) {
        p->ColorPane()->ColSpaceChange(space);
        add(CutNumbersOnScreen("colour space " + std::to_string(int(space))));
    }
    for (const bool old : {false, true}) {
        p->OptionView()->setUseOldOptionView(old);
        for (int d = 0; d < kToolDetailCount; ++d) {
            p->SetToolMode(TToolDetail(d));
            QApplication::processEvents();
            add(CutNumbersOnScreen(std::string(old ? "old layout, " : "") + "tool " + std::to_string(d)));
        }
    }
    p->OptionView()->setUseOldOptionView(false);
    AppProfile().UseOldOptionView = false;
    p->SetToolMode(tdPencil5);

    // The in-place editor over each label of the panes, started as a click starts it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            auto* l = dynamic_cast<TNumLabelEdit*>(w);
            auto* pop = dynamic_cast<TNumLabelEditPopup*>(w);
            if (!(l && l->Associate() && l->isVisible()) && !(pop && pop->Associate() && pop->isVisible())) continue;
            if (!ActivateWindowOf(w)) continue;
            Click(w, pop ? pop->LabelRect().center() : QPoint(-1, -1));
            TCaptureNumEdit& ed = CaptureNumEdit();
            if (!ed.isVisible()) continue;
            const TNumMngr& m = *ed.Associate();
            const QString widest = WidestNumberText(ed.fontMetrics(), ed.FormatString(), m.ValueMin(), m.ValueMax());
            if (ed.fontMetrics().horizontalAdvance(widest) > LineEditTextRoom(ed, ed.width(), ed.hasFrame()))
                cut.push_back("editor over " + w->toolTip().section(u'|', 0, 0).toStdString() + " \"" +
                              widest.toStdString() + "\"");
            Key(Qt::Key_Escape);
        }
    }

    p->PresetWindows();
    CutNumbersOfModal(cut, "brush editor", [] { EditPenMethodItem(); });
    CutNumbersOfModal(cut, "nib editor", [] { EditPenNibItem(); });
    CutNumbersOfModal(cut, "tone editor", [] { EditToneItem(); });
    CutNumbersOfModal(cut, "gradient editor", [] { EditGradientItem(); });
    TNewDocumentValue doc;
    CutNumbersOfModal(cut, "new document", [&] { ShowNewDocumentDialog(doc, nullptr, nullptr); });
    TImageSizeValue size{640, 480, ispCenterMiddle};
    CutNumbersOfModal(cut, "image size", [&] { ShowImageSizeDialog(size, 72, nullptr); });
    TResolutionValue reso{1000, 500, 72};
    CutNumbersOfModal(cut, "resolution", [&] { ShowResolutionDialog(reso, kResolutionMode, nullptr); });
    TNewLayerValue layer;
    CutNumbersOfModal(cut, "new layer", [&] { ShowNewLayerDialog(layer, nullptr); });
    CutNumbersOfModal(cut, "preferences", [] { ShowPreferenceDialog(nullptr); });
    TJpegSaveOption jpeg;
    CutNumbersOfModal(cut, "JPEG options", [&] { ShowJpegOptionDialog(jpeg, nullptr); });
    float degree = 0;
    CutNumbersOfModal(cut, "rotation", [&] { ShowRotationDialog(degree, nullptr); });
    int32_t amount = 1;
    CutNumbersOfModal(cut, "expand", [&] { ShowSelectExpandDialog(amount, nullptr); });
    CutNumbersOfModal(cut, "log count", [&] { ShowLogCountDialog(amount, nullptr); });
    sSize navigator{100, 100};
    CutNumbersOfModal(cut, "navigator size", [&] { ShowMaxSizeDialog(navigator, nullptr); });
    TPrintValue print;
    print.Auto = false;
    CutNumbersOfModal(cut, "print preview", [&] {
        ShowPrintPreviewDialog(print, {640, 480}, 72, [](TMTC& img, const sRect&, sSize, int32_t) { img.fillAll(0); },
                               nullptr);
    });
    // The filter menu's entries with a dialog of values (160 repeats the last filter).
    for (int id = 161; id <= 201; ++id) {
        if (!s.form->action(id) || !s.form->action(id)->isEnabled()) continue;
        bool asked = false;
        QTimer::singleShot(0, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m) return;
            asked = true;
            add(CutNumbers(m, "filter " + std::to_string(id)));
            if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
        });
        s.form->execute(id);
        if (!asked) QApplication::processEvents();
    }
    for (const std::string& c : cut) ADD_FAILURE() << "cut short: " << c;
}

}  // namespace
