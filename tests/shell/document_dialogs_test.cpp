// The document dialogs driven as a user drives them, offscreen: numbers typed into their edits,
// lists and boxes chosen, OK or Cancel pressed; and the progress window of long operations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "base/profile.h"
#include "base/progress.h"
#include "controls/appearance.h"
#include "controls/ui/base_form.h"
#include "controls/ui/num_edits.h"
#include "document/clipboard_exchange.h"
#include "document/layer_data.h"
#include "image/tmtc.h"
#include "image/block_vmtc.h"
#include "shell/layer_dialog_values.h"
#include "shell/new_document_model.h"
#include "shell/ui/image_size_dialog.h"
#include "shell/ui/jpeg_option_dialog.h"
#include "shell/ui/layer_option_dialog.h"
#include "shell/ui/new_document_dialog.h"
#include "shell/ui/new_layer_dialog.h"
#include "shell/ui/progress_window.h"
#include "shell/ui/resolution_dialog.h"
#include "tests/qt_app.h"

namespace {

// Runs `drive` on the dialog once it shows, then presses OK (or Cancel).
void WhenShown(const std::function<void(QWidget*)>& drive, bool ok = true)
{
    // A zero timer fires only once an event loop runs, here the one of the modal dialog, so this
    // must be called before the dialog's blocking Show function. The drive is captured by value,
    // because the reference may name a temporary that is gone by then.
    QTimer::singleShot(0, [drive, ok] {
        auto* dlg = dynamic_cast<TDialogBaseForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        drive(dlg);
        // The click ends the modal loop and lets the Show function return to the test.
        QTest::mouseClick(ok ? dlg->ButtonOK() : dlg->ButtonCancel(), Qt::LeftButton);
    });
}

// A missing name is reported without stopping the test, and null is returned.
template <class T>
T* Find(QWidget* dlg, const char* name)
{
    T* w = dlg->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A numeric edit takes each keystroke as it comes.
void Type(TNumEdit* e, const char* text)
{
    e->setFocus();
    // With the old number selected, the first keystroke replaces it instead of adding to it.
    e->selectAll();
    QTest::keyClicks(e, QString::fromUtf8(text));
}

// At 72 dots per inch, 2.54 cm is one inch and so 72 pixels. The unit is chosen before the number
// is typed, so that the number is read as centimetres.
TEST(DocumentDialogs, ImageSizeTypedInUnitsWithItsAnchor)
{
    TestApp();
    TImageSizeValue v{400, 300, ispCenterMiddle};
    WhenShown([](QWidget* d) {
        Find<QComboBox>(d, "CmbWidth")->setCurrentIndex(2);  // cm
        Type(Find<TNumEdit>(d, "EdtWidth"), "2.54");
        Type(Find<TNumEdit>(d, "EdtPixelH"), "50");
        // The pixel width is worked out from centimetres in floating point, hence a tolerance and
        // not equality.
        EXPECT_NEAR(Find<TNumEdit>(d, "EdtPixelW")->Associate()->Value(), 72.0, 1e-3);
        EXPECT_TRUE(Find<QGroupBox>(d, "GrpPixel")->title().contains(QString::fromUtf8("72 × 50")));
        // Eight pixels in from the right edge and eight down from the top falls in the top right
        // cell.
        auto* pick = Find<QWidget>(d, "BoxPosition");
        QTest::mouseClick(pick, Qt::LeftButton, {}, QPoint(pick->width() - 8, 8));
    });
    ASSERT_TRUE(ShowImageSizeDialog(v, 72, nullptr));
    EXPECT_EQ(v.width, 72);
    EXPECT_EQ(v.height, 50);
    EXPECT_EQ(v.anchor, ispRightTop);
    // OK with the size unchanged is no change.
    TImageSizeValue same{400, 300, ispCenterMiddle};
    WhenShown([](QWidget*) {});
    EXPECT_FALSE(ShowImageSizeDialog(same, 72, nullptr));
}

// The anchor picker draws a sunken double frame round its nine cells, the chosen one in the
// selection's colours and the others raised; a press moves the choice.
TEST(DocumentDialogs, TheAnchorPickerDrawsItsCells)
{
    TestApp();
    TSizePositionControl pick;
    // The alpha byte is masked off on both sides, so only the colours are compared.
    const auto rgb = [](TColor32 c) { return c.bgra & 0xFFFFFFu; };
    // Each call grabs the widget anew, so a reading after a click shows the new state.
    const auto pixel = [&](int x, int y) { return pick.grab().toImage().pixel(x, y) & 0xFFFFFFu; };
    // The corners 0 and 83 belong to the outer frame; 2 and 27 are the light and dark edges of the
    // first cell, with 14 inside it. The points from 28 to 54 lie in the middle cell, which is the
    // chosen one at the start, with its mark at 41.
    const struct {
        int x, y;
        TColor32 colour;
    } shown[] = {
        {0, 0, SysColor32BtnShadow},    {83, 83, SysColor32BtnHighlight},  {83, 0, SysColor32BtnHighlight},
        {2, 2, SysColor32BtnHighlight}, {27, 27, SysColor32BtnShadow},     {14, 14, SysColor32BtnFace},
        {28, 28, SysColor32Highlight},  {54, 54, SysColor32Highlight},     {41, 41, SysColor32HighlightText},
    };
    for (const auto& c : shown) EXPECT_EQ(pixel(c.x, c.y), rgb(c.colour)) << c.x << ", " << c.y;
    QTest::mouseClick(&pick, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(pick.FPosition, ispLeftTop);
    // The mark has moved to the first cell, and the middle one is back to the plain face colour.
    EXPECT_EQ(pixel(14, 14), rgb(SysColor32HighlightText));
    EXPECT_EQ(pixel(41, 41), rgb(SysColor32BtnFace));
}

// A picture on the clipboard proposes its size to a new document; a selection copied from a
// picture, which puts the whole picture there, proposes the size of the part it was cut from.
TEST(DocumentDialogs, ANewDocumentTakesTheSizeOfWhatWasCopied)
{
    TestApp();
    const struct {
        bool clipBox;
        int32_t w, h;
    } cases[] = {{false, 64, 48}, {true, 20, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipBox ? "a selection" : "a picture");
        TMTC img(64, 48);
        TClipboardCopy copy;
        ASSERT_TRUE(copy.putImage(img, {0, 0, 64, 48}, true));
        // The box is a position and a size: 20 and 30 are the width and height expected below, not
        // a far corner.
        if (c.clipBox) copy.putClipBox({5, 6, 20, 30});
        ASSERT_TRUE(copy.commit());
        TNewDocumentValue v;
        // OK is pressed with nothing typed, so the values read back are the ones the dialog
        // proposed.
        WhenShown([](QWidget*) {});
        ASSERT_TRUE(ShowNewDocumentDialog(v, nullptr));
        EXPECT_EQ(v.Width, c.w);
        EXPECT_EQ(v.Height, c.h);
    }
    // The clipboard is shared by the whole process, so a later test would otherwise find this
    // picture on it.
    QGuiApplication::clipboard()->clear();
}

TEST(DocumentDialogs, ResolutionKeepsTheAspectAndScaleModeHidesTheResolution)
{
    TestApp();
    TResolutionValue v{1000, 500, 72};
    // Only the width is typed; doubling 1000 to 2000 has to take the height from 500 to 1000.
    WhenShown([](QWidget* d) { Type(Find<TNumEdit>(d, "EdtPixelW"), "2000"); });
    ASSERT_TRUE(ShowResolutionDialog(v, kResolutionMode, nullptr));
    EXPECT_EQ(v.width, 2000);
    EXPECT_EQ(v.height, 1000);
    EXPECT_EQ(v.dpi, 72);
    TResolutionValue layer{64, 48, 300};
    WhenShown([](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("拡大縮小"));
        EXPECT_FALSE(Find<TNumEdit>(d, "EdtResolution")->isVisible());
        // The constraint goes off before the height is typed; with the aspect kept, 24 of 48 would
        // also halve the width to 32.
        Find<QCheckBox>(d, "ChkConstraint")->setChecked(false);
        Type(Find<TNumEdit>(d, "EdtPixelH"), "24");
    });
    ASSERT_TRUE(ShowResolutionDialog(layer, kScaleMode, nullptr));
    EXPECT_EQ(layer.width, 64);
    EXPECT_EQ(layer.height, 24);
    // The resolution comes back unchanged although its edit is hidden in this mode.
    EXPECT_EQ(layer.dpi, 300);
}

// In scale mode the dialog lacks the resolution row: it is that row, 28 pixels, lower and as wide.
TEST(DocumentDialogs, ScaleModeIsOnlyLowerThanTheResolutionMode)
{
    TestApp();
    QSize sizes[2];
    for (int mode : {kResolutionMode, kScaleMode}) {
        TResolutionValue v{64, 48, 300};
        // The comparison serves as the index: 0 for the resolution mode, 1 for the scale mode. The
        // dialog is only measured, so it is cancelled.
        WhenShown([&sizes, mode](QWidget* d) { sizes[mode == kScaleMode] = d->size(); }, false);
        ShowResolutionDialog(v, mode, nullptr);
    }
    EXPECT_EQ(sizes[1].width(), sizes[0].width());
    EXPECT_EQ(sizes[1].height(), sizes[0].height() - 28);
}

TEST(DocumentDialogs, NewLayerNamesTheNeutralFill)
{
    TestApp();
    TNewLayerValue v;
    v.Name = "レイヤー 2";
    WhenShown([](QWidget* d) {
        // The item is looked up by its mode and not by a fixed index, so the order of the list
        // does not matter.
        auto* mode = Find<QComboBox>(d, "CmbDrawMode");
        auto* color = Find<QComboBox>(d, "CmbColor");
        // Overlay's neutral colour is grey.
        for (int i = 0; i < mode->count(); ++i)
            if (NewLayerModeOfItem(i) == LM_OVLY) mode->setCurrentIndex(i);
        // The test never touches the colour box; choosing the mode alone must move it to the
        // neutral entry.
        EXPECT_EQ(color->currentIndex(), 2);
        EXPECT_EQ(color->currentText(), QString::fromUtf8("グレー( 中性色 )"));
        Type(Find<TNumEdit>(d, "EdtOpaque"), "50");
        Find<QCheckBox>(d, "ChkTransparent")->setChecked(false);
    });
    ASSERT_TRUE(ShowNewLayerDialog(v, nullptr));
    EXPECT_EQ(v.Name, "レイヤー 2");
    EXPECT_EQ(v.LayerMode, LM_OVLY);
    // Half of 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(v.Opaque, 128);
    // Full alpha with 127 in each colour channel.
    EXPECT_EQ(v.Color, 0xFF7F7F7Fu);
}

TEST(DocumentDialogs, LayerPropertiesRoundPositionsAndHideWhatATextLayerLacks)
{
    TestApp();
    CBlockVMTC img(3000, 40);
    TLayerOptionValue v;
    v.Name = "線画";
    v.Opaque = 255;
    WhenShown([](QWidget* d) {
        auto* x = Find<TNumEdit>(d, "EdtX");
        // The range reaches 3000 both ways, which is the picture's width and not the 640 passed
        // beside it.
        EXPECT_EQ(x->Associate()->ValueMin(), -3000);
        EXPECT_EQ(x->Associate()->ValueMax(), 3000);
        // A typed fraction rounds half away from zero.
        Type(x, "-2.5");
        Type(Find<TNumEdit>(d, "EdtOpaque"), "0");
        EXPECT_TRUE(Find<QCheckBox>(d, "ChkCrop")->isEnabled());
    });
    ASSERT_TRUE(ShowLayerOptionDialog(v, &img, {640, 40}, nullptr));
    EXPECT_EQ(v.X, -3);
    EXPECT_EQ(v.Opaque, 0);
    // The same image is passed again, so what is hidden here follows from the layer type and not
    // from a lack of pixels.
    TLayerOptionValue text;
    text.LayerType = ltText;
    WhenShown([](QWidget* d) {
        EXPECT_FALSE(Find<QLineEdit>(d, "EdtLayerName")->isEnabled());
        EXPECT_FALSE(Find<QWidget>(d, "GrpPositionSize")->isVisible());
        EXPECT_FALSE(Find<QWidget>(d, "ChkDither")->isVisible());
    }, false);
    EXPECT_FALSE(ShowLayerOptionDialog(text, &img, {640, 40}, nullptr));
    // A mask without pixels: only its name.
    TMaskOptionValue m;
    WhenShown([](QWidget* d) {
        EXPECT_FALSE(Find<TNumEdit>(d, "EdtX")->isEnabled());
        EXPECT_FALSE(Find<QCheckBox>(d, "ChkCrop")->isEnabled());
        auto* name = Find<QLineEdit>(d, "EdtLayerName");
        name->setText(QStringLiteral("mask"));
        // The layer dialog's form, its name box keeping its caption.
        QString caption;
        // The caption is found through the label's buddy, the link that makes its Alt+N shortcut
        // lead to the name box.
        for (const QLabel* l : d->findChildren<QLabel*>())
            if (l->buddy() == name) caption = l->text();
        EXPECT_EQ(caption, QString::fromUtf8("レイヤ名(&N)"));
    });
    // The null image is what makes this a mask without pixels.
    ASSERT_TRUE(ShowMaskOptionDialog(m, nullptr, {64, 48}, nullptr));
    EXPECT_EQ(m.Name, "mask");
}

// The preview frames the reduced picture with a one-pixel line and a sunken edge outside it: a
// 64 x 48 layer fills the 108-pixel inside across, 81 rows high from row 15.
TEST(DocumentDialogs, ThePropertiesPreviewIsFramed)
{
    TestApp();
    CBlockVMTC img(64, 48);
    TLayerOptionValue v;
    WhenShown([](QWidget* d) {
        const QImage shown = Find<QLabel>(d, "BoxPreview")->pixmap().toImage();
        // Fatal, because the points below are only valid in a picture of this size: 108 inside,
        // plus two pixels of frame on each side.
        ASSERT_EQ(shown.size(), QSize(112, 112));
        const auto rgb = [](TColor32 c) { return c.bgra & 0xFFFFFFu; };
        // 108 x 48 / 64 gives 81 rows, and the 27 left over put 13 above them after the 2 of the
        // frame. The picture thus covers rows 15 to 95, with the black line at 14 and 96 and the
        // sunken edge at 13 and 97. Across, the line is at 1 and 110 and the edge at 0 and 111.
        const struct {
            int x, y;
            uint32_t colour;
        } cases[] = {
            {0, 50, rgb(SysColor32BtnShadow)},  {50, 13, rgb(SysColor32BtnShadow)},
            {111, 50, rgb(SysColor32BtnHighlight)}, {50, 97, rgb(SysColor32BtnHighlight)},
            {1, 50, 0},                          {50, 14, 0},
            {110, 50, 0},                        {50, 96, 0},
        };
        for (const auto& c : cases) EXPECT_EQ(shown.pixel(c.x, c.y) & 0xFFFFFFu, c.colour) << c.x << ", " << c.y;
    }, false);
    EXPECT_FALSE(ShowLayerOptionDialog(v, &img, {64, 48}, nullptr));
}

TEST(DocumentDialogs, JpegOptionsStoreTheirChoicesButGreyscale)
{
    TestApp();
    CAppProfile& p = AppProfile();
    // The reference above reaches the shared profile, so a copy is kept to restore it at the end.
    const CAppProfile saved = p;
    // Four different qualities, so the number shown tells which entry was taken. The type starts
    // at 1, which makes choosing entry 0 a real change.
    p.jpegQVHigh = 95;
    p.jpegQHigh = 85;
    p.jpegQStd = 75;
    p.jpegQLow = 50;
    p.jpegQType = 1;
    TJpegSaveOption o;
    WhenShown([](QWidget* d) {
        Find<QComboBox>(d, "CmbC")->setCurrentIndex(0);
        // Choosing the first entry must bring its quality, 95, into the edit.
        EXPECT_EQ(Find<TNumEdit>(d, "EditQ")->text(), QStringLiteral("95"));
        Find<QCheckBox>(d, "ChkG")->setChecked(true);
        Find<QCheckBox>(d, "ChkP")->setChecked(true);
        Type(Find<TNumEdit>(d, "EditS"), "30");
    });
    // OK has two effects, checked in turn: the option is filled for this save, and the choices go
    // to the profile.
    ASSERT_TRUE(ShowJpegOptionDialog(o, nullptr));
    EXPECT_EQ(o.Quality, 95);
    EXPECT_EQ(o.QualityType, 0);
    EXPECT_TRUE(o.Grayscale);
    EXPECT_EQ(o.Smooth, 30);
    EXPECT_EQ(p.jpegQType, 0);
    EXPECT_TRUE(p.jpegUseProgressive);
    EXPECT_TRUE(p.jpegUseSmooth);
    // Cancel leaves the profile, and greyscale is off again at the next opening.
    const int32_t type = p.jpegQType;
    // The option passed in still has greyscale set from the first round, and the box must open
    // unticked all the same.
    WhenShown([](QWidget* d) {
        EXPECT_FALSE(Find<QCheckBox>(d, "ChkG")->isChecked());
        Find<QComboBox>(d, "CmbC")->setCurrentIndex(3);
    }, false);
    EXPECT_FALSE(ShowJpegOptionDialog(o, nullptr));
    EXPECT_EQ(p.jpegQType, type);
    p = saved;
}

TEST(DocumentDialogs, ProgressWindowShowsItsDialogAndGoesWithIt)
{
    TestApp();
    QWidget owner;
    // From here on ShowProgressDlg gets its window from the installed factory.
    InstallProgressWindows(&owner);
    {
        std::unique_ptr<TProgressDlg> dlg = ShowProgressDlg(nullptr, 4, "読み込み中", "layer");
        ASSERT_TRUE(dlg);
        QWidget* win = nullptr;
        // The test holds only the progress object, so its window is sought among the visible
        // top-level widgets by object name.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == QStringLiteral("ProgressDlg") && t->isVisible()) win = t;
        ASSERT_NE(win, nullptr);
        dlg->setStep(3);
        // Step 3 of 4 is shown as 75 percent.
        EXPECT_EQ(win->findChild<QProgressBar*>()->value(), 75);
    }
    // The block's end has destroyed the progress object. No event loop runs in between, so the
    // window must be gone at once and not merely be due for deletion.
    for (QWidget* t : QApplication::topLevelWidgets()) EXPECT_NE(t->objectName(), QStringLiteral("ProgressDlg"));
    // The factory is shared, so it is removed before the local owner goes out of scope.
    SetProgressViewFactory(nullptr);
}

}  // namespace
