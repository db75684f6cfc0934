// The numbers of the document dialogs take each keystroke as it comes: what a number decides (the
// other numbers, a caption, a class, a track) follows every key typed, not only the leaving of the
// field; a paste is taken at once; and each number shows in its own pattern. A track sets its
// number from the point pressed and dragged. Under the locales a person may write in; keys, mouse
// and wheel come in through the window system's entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QTest>

#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/profile.h"
#include "controls/num_mngr.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "image/block_vmtc.h"
#include "image/tmtc.h"
#include "shell/jpeg_option_model.h"
#include "shell/new_document_model.h"
#include "shell/ui/image_size_dialog.h"
#include "shell/ui/jpeg_option_dialog.h"
#include "shell/ui/layer_option_dialog.h"
#include "shell/ui/new_document_dialog.h"
#include "shell/ui/new_layer_dialog.h"
#include "shell/ui/preference_dialog.h"
#include "shell/ui/print_dialog.h"
#include "shell/ui/resolution_dialog.h"
#include "tests/process_locale.h"
#include "tests/qt_app.h"
#include "tests/shell/dialog_fields.h"
#include "tests/shell/system_input.h"
#include "tests/shell/test_printer.h"

namespace {

const char* const kLocales[] = {"C", kGermanLocale, kFrenchLocale};

void Type(QChar c) { SystemKey(c.toUpper().unicode(), QString(c)); }

void Paste(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    SystemKey(Qt::Key_V, {}, Qt::ControlModifier);
}

template <class T>
T* Find(QWidget* dlg, const char* name)
{
    T* w = dlg->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QString Text(QWidget* d, const char* edit) { return Find<TNumEdit>(d, edit)->text(); }
// The track's position in the steps given (a thousand for the JPEG tracks, a hundred for a percent).
QString Track(QWidget* d, const char* track, int steps = 100)
{
    return QString::number(int(Find<TGraphicTrackbar>(d, track)->Position() * float(steps) + 0.5f));
}
QString Sep() { return QString::fromStdString(FormatNumber("%1.1f", 0.5f)).mid(1, 1); }

// One of the dialogs, shown on a picture of its own; drive runs while it is up.
using FShow = std::function<void(const std::function<void(QDialog*)>& drive)>;

// Opens on the first user size, 640 x 480 pixels at 72, which keeps what is typed into it.
const FShow kNewDocument = [](const std::function<void(QDialog*)>& drive) {
    AppProfile().paperSizeTbl[0] = {utpixel, 72, 640, 480, false};
    TNewDocumentValue v;
    v.Name = "N";
    ShowNewDocumentDialog(v, nullptr, [&](QDialog&) { WhenShown(drive); });
};
FShow ImageSize(int32_t w, int32_t h)
{
    return [w, h](const std::function<void(QDialog*)>& drive) {
        TImageSizeValue v{w, h, ispCenterMiddle};
        WhenShown(drive);
        ShowImageSizeDialog(v, 72, nullptr);
    };
}
FShow Resolution(int32_t w, int32_t h)
{
    return [w, h](const std::function<void(QDialog*)>& drive) {
        TResolutionValue v{w, h, 72};
        WhenShown(drive);
        ShowResolutionDialog(v, kResolutionMode, nullptr);
    };
}
const FShow kJpeg = [](const std::function<void(QDialog*)>& drive) {
    TJpegSaveOption o;
    WhenShown(drive);
    ShowJpegOptionDialog(o, nullptr);
};
const FShow kNewLayer = [](const std::function<void(QDialog*)>& drive) {
    TNewLayerValue v;
    WhenShown(drive);
    ShowNewLayerDialog(v, nullptr);
};
const FShow kLayerProperties = [](const std::function<void(QDialog*)>& drive) {
    CBlockVMTC img(64, 48);
    TLayerOptionValue v;
    v.Opaque = 255;
    v.Dither = true;
    WhenShown(drive);
    ShowLayerOptionDialog(v, &img, {64, 48}, nullptr);
};

// The print placement of 640 x 480 pixels at 72 an inch, placed by hand and centred on an A4 sheet
// of a 600-dot printer: 225.78 x 169.33 mm at 100 %.
const FShow kPrintPlacement = [](const std::function<void(QDialog*)>& drive) {
    UseTestPrinter(testing::TempDir() + "dialog_numbers.pdf");
    TPrintValue v;
    v.Auto = false;
    v.Center = true;
    v.Scale = 1;
    WhenShown(drive);
    ShowPrintPreviewDialog(v, {640, 480}, 72, [](TMTC& img, const sRect&, sSize, int32_t) { img.fillAll(0); }, nullptr);
};

const FShow kPreferences = [](const std::function<void(QDialog*)>& drive) {
    WhenShown(drive);
    ShowPreferenceDialog(nullptr);
};

double Linear(double lo, double hi, double p) { return lo + p * (hi - lo); }

// The profile the dialogs open with: the JPEG classes 95, 85, 75, 50 with the high one chosen. Put
// back at the end.
class DialogNumbers : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        QGuiApplication::clipboard()->clear();
        CAppProfile& p = AppProfile();
        p.jpegQVHigh = 95;
        p.jpegQHigh = 85;
        p.jpegQStd = 75;
        p.jpegQLow = 50;
        p.jpegQType = 1;
        p.jpegValSmooth = 0;
    }
    void TearDown() override { AppProfile() = m_saved; }

private:
    const CAppProfile m_saved = AppProfile();
};

// What follows a number, read after each key typed into it: the linked numbers, the caption, the
// class box and the track. A key "," stands for the locale's decimal separator.
TEST_F(DialogNumbers, WhatANumberDecidesFollowsEachKey)
{
    const auto caption = [](QWidget* d, const char* group) { return Find<QGroupBox>(d, group)->title(); };
    const double qualityTrack = JpegQualityToTrack(95) * 1000 + 0.5;
    const struct {
        const char* what;
        FShow show;
        std::function<void(QDialog*)> before;
        const char* field;
        std::function<QString(QDialog*)> follower;
        std::vector<QString> after;  // what the follower shows after each key, "," the separator
        const char* keys;
    } rows[] = {
        {"new document width", kNewDocument, nullptr, "EdtWidth",
         [&](QDialog* d) { return caption(d, "GrpImage"); },
         {QString::fromUtf8("画像サイズ ( 8 × 480 px )"), QString::fromUtf8("画像サイズ ( 12 × 480 px )"),
          QString::fromUtf8("画像サイズ ( 120 × 480 px )"), QString::fromUtf8("画像サイズ ( 1200 × 480 px )")},
         "1200"},
        {"new document resolution in inches", kNewDocument,
         [](QDialog* d) { Find<QComboBox>(d, "CmbWidth")->setCurrentIndex(1); }, "EdtResolution",
         [&](QDialog* d) { return caption(d, "GrpImage"); },
         {QString::fromUtf8("画像サイズ ( 640 × 480 px )"), QString::fromUtf8("画像サイズ ( 640 × 480 px )"),
          QString::fromUtf8("画像サイズ ( 1280 × 960 px )")},
         "144"},
        {"image size pixel width", ImageSize(800, 600), nullptr, "EdtPixelW",
         [&](QDialog* d) { return caption(d, "GrpPixel") + " " + Text(d, "EdtWidth"); },
         {QString::fromUtf8("ピクセル ( 8 × 600 px ) 1"), QString::fromUtf8("ピクセル ( 80 × 600 px ) 10"),
          QString::fromUtf8("ピクセル ( 800 × 600 px ) 100")},
         "800"},
        {"image size width in percent", ImageSize(640, 480), nullptr, "EdtWidth",
         [&](QDialog* d) { return caption(d, "GrpPixel") + " " + Text(d, "EdtPixelW"); },
         {QString::fromUtf8("ピクセル ( 32 × 480 px ) 32"), QString::fromUtf8("ピクセル ( 320 × 480 px ) 320")}, "50"},
        {"image size width in cm", ImageSize(640, 480),
         [](QDialog* d) { Find<QComboBox>(d, "CmbWidth")->setCurrentIndex(2); }, "EdtWidth",
         [](QDialog* d) { return Text(d, "EdtPixelW"); }, {"57", "57", "71", "72"}, "2,54"},
        {"resolution pixel width, the aspect kept", Resolution(1000, 500), nullptr, "EdtPixelW",
         [](QDialog* d) { return Text(d, "EdtPixelH"); }, {"8", "10", "100", "1000"}, "2000"},
        {"resolution of a width in cm", Resolution(1000, 500),
         [](QDialog* d) { Find<QComboBox>(d, "CmbWidth")->setCurrentIndex(2); }, "EdtResolution",
         [](QDialog* d) { return Text(d, "EdtPixelW"); }, {"1000", "1000", "2000"}, "144"},
        {"JPEG quality", kJpeg, nullptr, "EditQ",
         [](QDialog* d) { return Find<QComboBox>(d, "CmbC")->currentText() + " " + Track(d, "TrackQ", 1000); },
         {QString::fromUtf8("低 0"), QString::fromUtf8("最高 ") + QString::number(int(qualityTrack))}, "95"},
        {"JPEG smoothing", kJpeg, nullptr, "EditS", [](QDialog* d) { return Track(d, "TrackS", 1000); }, {"30", "300"},
         "30"},
        {"new layer opacity", kNewLayer, nullptr, "EdtOpaque", [](QDialog* d) { return Track(d, "TrackOpaque"); },
         {"5", "50"}, "50"},
        {"layer opacity", kLayerProperties, nullptr, "EdtOpaque", [](QDialog* d) { return Track(d, "TrackOpaque"); },
         {"7", "75"}, "75"},
        {"layer dither density", kLayerProperties, nullptr, "EdtDither",
         [](QDialog* d) { return Track(d, "TrackDither"); }, {"2", "25"}, "25"},
        // Below the least width (10 mm on the shorter side) the copy holds at it.
        {"print width", kPrintPlacement, nullptr, "NumW",
         [](QDialog* d) { return Text(d, "NumH") + " " + Text(d, "NumScale"); },
         {"10 5,9055", "11,25 6,6437", "112,5 66,437"}, "150"},
        {"print height in inches", kPrintPlacement,
         [](QDialog* d) { Find<QComboBox>(d, "CmbH")->setCurrentIndex(1); }, "NumH",
         [](QDialog* d) { return Text(d, "NumW") + " " + Text(d, "NumScale"); },
         {"135,47 60", "135,47 60", "152,4 67,5"}, "4,5"},
        {"print scale", kPrintPlacement, nullptr, "NumScale",
         [](QDialog* d) { return Text(d, "NumW") + " " + Text(d, "NumH"); },
         {"13,333 10", "112,89 84,667", "112,89 84,667", "114,02 85,513"}, "50,5"},
    };
    for (const char* name : kLocales) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(name) + ", " + r.what);
            bool shown = false;
            r.show([&](QDialog* d) {
                shown = true;
                if (r.before) r.before(d);
                Focus(Find<TNumEdit>(d, r.field));
                const QString keys = QString::fromUtf8(r.keys);
                ASSERT_EQ(size_t(keys.size()), r.after.size());
                for (qsizetype i = 0; i < keys.size(); ++i) {
                    Type(keys[i] == u',' ? Sep()[0] : keys[i]);
                    const QString after = QString(r.after[size_t(i)]).replace(u',', Sep());
                    EXPECT_EQ(r.follower(d).toStdString(), after.toStdString())
                        << "after " << keys.left(i + 1).toStdString();
                }
                // The field keeps what was typed.
                EXPECT_EQ(Text(d, r.field), QString::fromUtf8(r.keys).replace(u',', Sep()));
            });
            EXPECT_TRUE(shown);
        }
    }
}

// A paste is taken at once, what it decides following it; a number past the range is held to it and
// shown so, as leaving the field shows it. Cutting the whole number gives the number's default.
TEST_F(DialogNumbers, APasteOrACutIsTakenAtOnce)
{
    for (const char* name : kLocales) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        SCOPED_TRACE(name);
        kNewDocument([](QDialog* d) {
            Focus(Find<TNumEdit>(d, "EdtWidth"));
            Paste(QStringLiteral("1a2"));
            EXPECT_EQ(Find<QGroupBox>(d, "GrpImage")->title(), QString::fromUtf8("画像サイズ ( 12 × 480 px )"));
        });
        ImageSize(640, 480)([](QDialog* d) {
            Find<QComboBox>(d, "CmbWidth")->setCurrentIndex(2);  // cm
            Focus(Find<TNumEdit>(d, "EdtWidth"));
            Paste(QStringLiteral("2") + Sep() + QStringLiteral("540"));
            EXPECT_EQ(Text(d, "EdtPixelW"), QStringLiteral("72"));
            EXPECT_EQ(Find<QGroupBox>(d, "GrpPixel")->title(), QString::fromUtf8("ピクセル ( 72 × 480 px )"));
        });
        kJpeg([](QDialog* d) {
            Focus(Find<TNumEdit>(d, "EditQ"));
            Paste(QStringLiteral("300"));
            EXPECT_EQ(Text(d, "EditQ"), QStringLiteral("100"));
            EXPECT_EQ(Find<QComboBox>(d, "CmbC")->currentIndex(), 0);
            EXPECT_EQ(Track(d, "TrackQ", 1000), QStringLiteral("1000"));
            SystemKey(Qt::Key_A, {}, Qt::ControlModifier);
            SystemKey(Qt::Key_X, {}, Qt::ControlModifier);
            EXPECT_EQ(Text(d, "EditQ"), QStringLiteral("75"));
            EXPECT_EQ(Find<QComboBox>(d, "CmbC")->currentText(), QString::fromUtf8("標準"));
        });
        // The print scale cut away is 100 % again, the size following.
        kPrintPlacement([](QDialog* d) {
            Focus(Find<TNumEdit>(d, "NumScale"));
            Type(u'5');
            EXPECT_EQ(Text(d, "NumW"), QStringLiteral("13") + Sep() + QStringLiteral("333"));
            SystemKey(Qt::Key_A, {}, Qt::ControlModifier);
            SystemKey(Qt::Key_X, {}, Qt::ControlModifier);
            EXPECT_EQ(Text(d, "NumScale"), QStringLiteral("100"));
            EXPECT_EQ(Text(d, "NumW"), QStringLiteral("225") + Sep() + QStringLiteral("78"));
        });
        kNewLayer([](QDialog* d) {
            Focus(Find<TNumEdit>(d, "EdtOpaque"));
            Type(u'5');
            SystemKey(Qt::Key_A, {}, Qt::ControlModifier);
            SystemKey(Qt::Key_X, {}, Qt::ControlModifier);
            EXPECT_EQ(Track(d, "TrackOpaque"), QStringLiteral("100"));
        });
    }
}

// A field left without a number in it (emptied, or a lone minus where the range is signed) shows
// again the number it holds, the one its caption or track already shows.
TEST_F(DialogNumbers, AFieldLeftWithoutANumberShowsItsNumberAgain)
{
    const auto leaveWith = [](QDialog* d, const char* field, const QString& keys) {
        Focus(Find<TNumEdit>(d, field));
        SystemKey(Qt::Key_Backspace);
        for (const QChar c : keys) Type(c);
        SystemKey(Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_NE(QApplication::focusWidget(), Find<TNumEdit>(d, field));
    };
    for (const char* name : kLocales) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        SCOPED_TRACE(name);
        kNewDocument([&](QDialog* d) {
            leaveWith(d, "EdtWidth", {});
            EXPECT_EQ(Text(d, "EdtWidth"), QStringLiteral("640"));
            EXPECT_EQ(Find<QGroupBox>(d, "GrpImage")->title(), QString::fromUtf8("画像サイズ ( 640 × 480 px )"));
            // What was typed before the field was emptied stays taken.
            Focus(Find<TNumEdit>(d, "EdtHeight"));
            Type(u'3');
            leaveWith(d, "EdtHeight", {});
            EXPECT_EQ(Text(d, "EdtHeight"), QStringLiteral("8"));
            EXPECT_EQ(Find<QGroupBox>(d, "GrpImage")->title(), QString::fromUtf8("画像サイズ ( 640 × 8 px )"));
        });
        kNewLayer([&](QDialog* d) {
            leaveWith(d, "EdtOpaque", {});
            EXPECT_EQ(Text(d, "EdtOpaque"), QStringLiteral("100"));
            EXPECT_EQ(Track(d, "TrackOpaque"), QStringLiteral("100"));
        });
    }
}

// Lengths show five significant digits in the size dialogs, six in the new document's; whole pixels
// show whole.
TEST_F(DialogNumbers, EachNumberShowsInItsPattern)
{
    for (const char* name : kLocales) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        SCOPED_TRACE(name);
        const QString sep = Sep();
        const auto inches = [&](QDialog* d) {
            Find<QComboBox>(d, "CmbWidth")->setCurrentIndex(1);
            EXPECT_EQ(Text(d, "EdtWidth"), QStringLiteral("5") + sep + QStringLiteral("5556"));  // 400 / 72
            EXPECT_EQ(Text(d, "EdtPixelW"), QStringLiteral("400"));
        };
        ImageSize(400, 300)(inches);
        Resolution(400, 300)(inches);
        kNewDocument([&](QDialog* d) {
            Find<QComboBox>(d, "CmbWidth")->setCurrentIndex(1);
            EXPECT_EQ(Text(d, "EdtWidth"), QStringLiteral("8") + sep + QStringLiteral("88889"));  // 640 / 72
            EXPECT_EQ(Text(d, "EdtHeight"), QStringLiteral("6") + sep + QStringLiteral("66667"));
            EXPECT_EQ(Text(d, "EdtResolution"), QStringLiteral("72"));
        });
    }
}

// The tracks are the program's own slider: a press puts the thumb under the pointer and a drag
// carries it, the number beside it following; the track takes neither the focus (Tab passes it
// by), nor keys, nor the wheel.
TEST_F(DialogNumbers, ATrackPressSetsTheNumberFromThePointADragCarriesItAndKeysAndWheelPassItBy)
{
    const struct {
        const char* what;
        FShow show;
        int page;  // the preferences' page that holds the track
        const char* track;
        const char* field;
        std::function<double(double)> number;  // the number a track position stands for
    } rows[] = {
        {"JPEG quality", kJpeg, -1, "TrackQ", "EditQ", [](double p) { return JpegTrackToQuality(p); }},
        {"JPEG smoothing", kJpeg, -1, "TrackS", "EditS", [](double p) { return Linear(0, 100, p); }},
        {"new layer opacity", kNewLayer, -1, "TrackOpaque", "EdtOpaque", [](double p) { return Linear(0, 100, p); }},
        {"layer opacity", kLayerProperties, -1, "TrackOpaque", "EdtOpaque",
         [](double p) { return Linear(0, 100, p); }},
        {"layer dither density", kLayerProperties, -1, "TrackDither", "EdtDither",
         [](double p) { return Linear(0, 100, p); }},
        {"undo count", kPreferences, 0, "BoxUndo", "EdtUndo", [](double p) { return Linear(1, 200, p); }},
        {"grid width", kPreferences, 2, "BoxGridX", "EdtGridX", [](double p) { return Linear(2, 500, p); }},
        {"grid height", kPreferences, 2, "BoxGridY", "EdtGridY", [](double p) { return Linear(2, 500, p); }},
        {"grid opacity", kPreferences, 2, "BoxGridOpaque", "EdtGridOpaque",
         [](double p) { return Linear(1, 100, p); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bool shown = false;
        r.show([&](QDialog* d) {
            shown = true;
            if (r.page >= 0) Find<QListWidget>(d, "LstPage")->setCurrentRow(r.page);
            auto* track = Find<TGraphicTrackbar>(d, r.track);
            auto* field = Find<TNumEdit>(d, r.field);
            ASSERT_TRUE(track && field);
            ASSERT_TRUE(track->isVisible());
            Focus(field);
            const int W = track->width(), y = track->height() / 2;
            ASSERT_GT(W, 100);
            // The position under x, as the groove's ends give it: 3 pixels in from the left, 6 from
            // the right.
            const auto number = [&](int x) { return r.number(std::clamp((x - 3.0) / (W - 9.0), 0.0, 1.0)); };
            const auto shows = [&] { return field->text().toDouble(); };
            TSystemMouse mouse;
            const int quarter = 3 + (W - 9) / 4;
            mouse.move(track, {quarter, y});
            mouse.press(track, {quarter, y}, Qt::LeftButton);
            EXPECT_NEAR(shows(), number(quarter), 0.5) << "a press at x " << quarter << " of " << W;
            EXPECT_EQ(QApplication::focusWidget(), field) << "the press took the focus";
            for (const int x : {3 + (W - 9) * 3 / 4, W + 30, -30, 3 + (W - 9) / 2}) {
                mouse.move(track, {x, y});
                EXPECT_NEAR(shows(), number(x), 0.5) << "dragged to x " << x << " of " << W;
            }
            mouse.release(track, {3 + (W - 9) / 2, y}, Qt::LeftButton);
            const QString held = field->text();
            mouse.move(track, {quarter, y});
            EXPECT_EQ(field->text(), held) << "a move without the button";

            for (const int key : {Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp})
                SystemKey(key);
            SystemWheel(track, 120);
            SystemWheel(track, -120);
            EXPECT_EQ(field->text(), held) << "the keys or the wheel moved the number";
            for (int i = 0; i < 40; ++i) {
                SystemKey(Qt::Key_Tab, QStringLiteral("\t"));
                ASSERT_NE(QApplication::focusWidget(), track) << "Tab gave the track the focus";
            }
            EXPECT_EQ(track->focusPolicy(), Qt::NoFocus);
        });
        EXPECT_TRUE(shown);
    }
}

}  // namespace

// The print placement shows dots whole and the lengths and the scale with five significant digits,
// in each unit its box offers. A "," stands for the locale's decimal separator.
TEST_F(DialogNumbers, ThePrintPlacementShowsEachNumberInItsPattern)
{
    const struct {
        const char* box;  // the unit box switched first, or none
        int unit;
        const char* field;
        const char* shown;
    } rows[] = {
        // Centred on a sheet of 595 x 842 points, 4958 x 7017 dots: (4958 - 5333.3) / 2 dots.
        {nullptr, 0, "NumX", "-7,9446"},
        {nullptr, 0, "NumY", "63,86"},
        {nullptr, 0, "NumW", "225,78"},
        {nullptr, 0, "NumH", "169,33"},
        {nullptr, 0, "NumScale", "100"},
        {nullptr, 0, "NumRepeatX", "1"},
        {"CmbW", 0, "NumW", "5333"},
        {"CmbW", 1, "NumW", "8,8889"},
        {"CmbW", 2, "NumW", "22,578"},
        {"CmbX", 0, "NumX", "-188"},
        {"CmbScale", 1, "NumScale", "833,33"},  // a dot per pixel is 600 / 72 of the physical 100 %
    };
    for (const char* name : kLocales) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(name) + ", " + r.field +
                         (r.box ? std::string(" in unit ") + std::to_string(r.unit) : ""));
            kPrintPlacement([&](QDialog* d) {
                if (r.box) Find<QComboBox>(d, r.box)->setCurrentIndex(r.unit);
                EXPECT_EQ(Text(d, r.field), QString::fromUtf8(r.shown).replace(u',', Sep()));
            });
        }
    }
}
