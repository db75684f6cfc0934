// Colour cells and the colour picker dialog on the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "controls/ui/color_cells.h"
#include "controls/ui/color_picker_form.h"
#include "tests/qt_app.h"

namespace {

constexpr float kPi = 3.14159265358979f;

TColorPickerValue RGB(float r, float g, float b)
{
    TColorPickerValue v;
    RGBToPickerValue({r, g, b}, v);
    return v;
}

uint32_t Bytes(const TColorPickerValue& v) { return PickerValueToColor32(v, 0).bgra; }

TEST(TwinColorCell, PartsExchangeAndActivation)
{
    TestApp();
    QWidget parent;
    TTwinColorCell cell(&parent);
    cell.setGeometry(0, 0, 40, 40);
    parent.show();
    int changes = 0, parts = 0;
    cell.OnChange = [&] { ++changes; };
    cell.OnActivePartChange = [&] { ++parts; };
    EXPECT_EQ(cell.GetPartFromPoint(QPoint(5, 5)), tccForegroundColor);
    EXPECT_EQ(cell.GetPartFromPoint(QPoint(35, 35)), tccBackgroundColor);
    EXPECT_EQ(cell.GetPartFromPoint(QPoint(35, 5)), tccExchangeColor);
    EXPECT_EQ(cell.GetPartFromPoint(QPoint(5, 35)), tccNonClient);
    cell.setForegroundColor(RGB(1, 0, 0));
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(35, 5));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Bytes(cell.ForegroundColor()), 0xFFFFFFu);
    EXPECT_EQ(Bytes(cell.BackgroundColor()), 0xFF0000u);
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(35, 35));
    EXPECT_EQ(cell.ActivePart(), tccBackgroundColor);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(Bytes(cell.SelectColor()), 0xFF0000u);
    cell.SetSelectColors(0, 0, 1, cpRGB);
    EXPECT_EQ(Bytes(cell.BackgroundColor()), 0x0000FFu);
    cell.SetSelectColors(0, 0, 1, cpRGB);  // reported also when nothing changed
    EXPECT_EQ(changes, 4);
    cell.setActivate(false);
    EXPECT_EQ(cell.ActivePart(), tccNonClient);
    cell.setActivePart(tccForegroundColor);
    EXPECT_EQ(cell.ActivePart(), tccNonClient);
    cell.setActivate(true);
    EXPECT_EQ(cell.ActivePart(), tccForegroundColor);
}

TEST(PickerColorCell, DialogOnlyWhenAllowed)
{
    TestApp();
    QWidget parent;
    TPickerColorCell cell(&parent);
    cell.setGeometry(0, 0, 32, 32);
    parent.show();
    int runs = 0;
    SetColorPickerExecutor([&](TColorPickerValue& v) {
        ++runs;
        v = RGB(0, 1, 0);
        return true;
    });
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Bytes(cell.SelectColor()), 0x00FF00u);
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(1, 1));  // the frame
    EXPECT_EQ(runs, 1);
    cell.CallPickerDialog = false;
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(runs, 1);
    SetColorPickerExecutor(nullptr);
    cell.setDrawInitialColor(true);
    EXPECT_EQ(cell.GetPartFromPoint(QPoint(16, 6)), pccInitialColor);
    EXPECT_EQ(cell.GetPartFromPoint(QPoint(16, 20)), pccSelectColor);
}

struct SDialog {
    QApplication& app = TestApp();
    TColorPickerForm dlg;
    SDialog()
    {
        dlg.setValue(RGB(0.2f, 0.4f, 0.6f));
        dlg.show();
    }
    void type(TColorPickerForm::EField f, const char* text)
    {
        TNumEdit* e = dlg.Edit(f);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    float num(TColorPickerForm::EField f) { return dlg.Num(f).Value(); }
};

TEST(ColorPickerForm, HueFieldMovesEveryOtherField)
{
    TestApp();
    SDialog d;
    d.type(TColorPickerForm::fS, "100");
    d.type(TColorPickerForm::fV, "100");
    d.type(TColorPickerForm::fH, "200");
    EXPECT_NEAR(d.dlg.Value().hsv.h, 200 * kPi / 180, 1e-4f);
    // 200 degrees at full saturation and value: no red, green 170, blue 255.
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fR), 0);
    EXPECT_NEAR(d.num(TColorPickerForm::fG), 170, 1);
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fB), 255);
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fU), 200);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", int(d.num(TColorPickerForm::fR)), int(d.num(TColorPickerForm::fG)),
                  int(d.num(TColorPickerForm::fB)));
    EXPECT_EQ(d.dlg.EditSharp()->text().toStdString(), hex);
    d.type(TColorPickerForm::fH, "-30");
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fH), 330);
    // A colour handed in from RGB carries a hue below zero past 180 degrees.
    TColorPickerValue v;
    RGBToPickerValue({32 / 255.0f, 96 / 255.0f, 192 / 255.0f}, v);
    d.dlg.setValue(v);
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fH), 216);
}

TEST(ColorPickerForm, HexadecimalField)
{
    TestApp();
    SDialog d;
    QLineEdit* hex = d.dlg.EditSharp();
    hex->setFocus();
    hex->selectAll();
    QTest::keyClicks(hex, "ff8000zz12");  // letters beyond f refused, six characters at most
    EXPECT_EQ(hex->text(), "ff8000");
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fR), 255);
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fG), 128);
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fB), 0);
    EXPECT_NEAR(d.num(TColorPickerForm::fH), 30.1f, 0.2f);
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fS), 100);
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fV), 100);
    EXPECT_EQ(Bytes(d.dlg.Value()), 0xFF8000u);
    hex->selectAll();
    QTest::keyClicks(hex, "f");
    EXPECT_EQ(hex->text(), "f");  // the field keeps what was typed
    EXPECT_EQ(Bytes(d.dlg.Value()), 0x00000Fu);
}

// After a field of H, S, V or of the HSL trio, the byte fields hold the components scaled to 255
// as they are and the hexadecimal text their truncated values: half red is 127.5, shown as 128
// and written 7f.
TEST(ColorPickerForm, TheHexadecimalTextTruncatesTheByteFields)
{
    TestApp();
    const struct {
        TColorPickerForm::EField a, b, c;
        const char *ta, *tb, *tc;
        const char* hex;
        const char* red;
    } cases[] = {
        {TColorPickerForm::fH, TColorPickerForm::fS, TColorPickerForm::fV, "0", "100", "50", "7f0000", "128"},
        {TColorPickerForm::fS, TColorPickerForm::fV, TColorPickerForm::fH, "0", "99.9", "0", "fefefe", "255"},
        {TColorPickerForm::fU, TColorPickerForm::fA, TColorPickerForm::fL, "0", "100", "25", "7f0000", "128"},
    };
    for (const auto& t : cases) {
        SDialog d;
        d.type(t.a, t.ta);
        d.type(t.b, t.tb);
        d.type(t.c, t.tc);
        EXPECT_EQ(d.dlg.EditSharp()->text().toStdString(), t.hex) << t.hex;
        EXPECT_EQ(d.dlg.Edit(TColorPickerForm::fR)->text().toStdString(), t.red) << t.hex;
    }
}

TEST(ColorPickerForm, InitialSwatchAndPickerKinds)
{
    TestApp();
    SDialog d;
    d.type(TColorPickerForm::fR, "250");
    EXPECT_NE(Bytes(d.dlg.Value()), Bytes(RGB(0.2f, 0.4f, 0.6f)));
    // The upper half of the swatch is the colour the dialog opened with.
    QTest::mousePress(d.dlg.Cell(), Qt::LeftButton, {}, QPoint(28, 8));
    EXPECT_EQ(Bytes(d.dlg.Value()), Bytes(RGB(0.2f, 0.4f, 0.6f)));
    EXPECT_FLOAT_EQ(d.num(TColorPickerForm::fR), 51);

    // The hue wheel offers its own spaces; the colour stays.
    d.dlg.Radio(TColorPickerForm::fS)->click();
    EXPECT_EQ(d.dlg.Picker()->ColorSpace(), cpSHV);
    const uint32_t before = Bytes(d.dlg.Value());
    d.dlg.ComboBoxK()->setCurrentIndex(2);
    emit d.dlg.ComboBoxK()->activated(2);
    EXPECT_EQ(d.dlg.Picker()->Kind(), 3);
    EXPECT_TRUE(d.dlg.Radio(TColorPickerForm::fL)->isChecked());
    EXPECT_FALSE(d.dlg.Radio(TColorPickerForm::fR)->isEnabled());
    EXPECT_EQ(Bytes(d.dlg.Value()), before);
    d.dlg.ComboBoxK()->setCurrentIndex(1);
    emit d.dlg.ComboBoxK()->activated(1);
    EXPECT_FALSE(d.dlg.CheckBoxC()->isEnabled());
    d.dlg.ComboBoxK()->setCurrentIndex(0);
    emit d.dlg.ComboBoxK()->activated(0);
    EXPECT_EQ(d.dlg.Picker()->ColorSpace(), cpSHV);  // the area kind remembers its space
}

// Keys as the X platform hands them over, with their X key codes and what they type.
struct SXKey {
    int key;
    quint32 code, sym;
    QString text;
};
const SXKey kReturn{Qt::Key_Return, 36, 0xff0d, "\r"}, kEscape{Qt::Key_Escape, 9, 0xff1b, "\x1b"},
    kTab{Qt::Key_Tab, 23, 0xff09, "\t"}, kBackspace{Qt::Key_Backspace, 22, 0xff08, "\b"},
    kDelete{Qt::Key_Delete, 119, 0xffff, "\x7f"}, kLeft{Qt::Key_Left, 113, 0xff51, ""},
    kHome{Qt::Key_Home, 110, 0xff50, ""}, kEnd{Qt::Key_End, 115, 0xff57, ""}, kControl{Qt::Key_Control, 37, 0xffe3, ""};

// A letter or digit key of a US keyboard.
SXKey Typed(char c)
{
    static const char* const kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const quint32 kFirstCode[] = {10, 24, 38, 52};
    for (int r = 0; r < 4; ++r)
        if (const char* at = std::strchr(kRows[r], c))
            return {c >= 'a' ? Qt::Key_A + (c - 'a') : Qt::Key_0 + (c - '0'), kFirstCode[r] + quint32(at - kRows[r]),
                    quint32(c), QString(QChar(c))};
    return {};
}

void Send(QWindow* to, const SXKey& k, bool press, bool ctrl)
{
    QWindowSystemInterface::handleExtendedKeyEvent(to, press ? QEvent::KeyPress : QEvent::KeyRelease, k.key,
                                                   ctrl ? Qt::ControlModifier : Qt::NoModifier, k.code, k.sym,
                                                   ctrl ? 4 : 0, k.text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

void Press(QWindow* to, const SXKey& k)
{
    Send(to, k, true, false);
    Send(to, k, false, false);
}

void Type(QWindow* to, const char* text)
{
    for (const char* c = text; *c; ++c) Press(to, Typed(*c));
}

// Ctrl with a letter: the letter types its control character.
void PressCtrl(QWindow* to, char letter)
{
    SXKey k = Typed(letter);
    k.text = QString(QChar(letter - 'a' + 1));
    Send(to, kControl, true, false);
    Send(to, k, true, true);
    Send(to, k, false, true);
    Send(to, kControl, false, true);
}

// Runs the dialog as the program does, with the keyboard in the hexadecimal field; `drive` types
// into the dialog's window, and a dialog its keys left open is cancelled after it.
int RunWithKeysInHexField(TColorPickerForm& dlg, const std::function<void(QWindow*, QLineEdit*)>& drive)
{
    QTimer::singleShot(0, &dlg, [&] {
        QLineEdit* hex = dlg.EditSharp();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == dlg.windowHandle(); }));
        hex->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), hex);
        drive(dlg.windowHandle(), hex);
        QTimer::singleShot(0, &dlg, [&] {
            if (dlg.isVisible()) dlg.done(-1);
        });
    });
    return dlg.showModal();
}

// In the hexadecimal field the dialog's keys work as in every other field: Enter takes the colour
// typed, Esc calls the dialog off, Tab moves on.
TEST(ColorPickerForm, TheHexadecimalFieldLetsTheDialogsKeysThrough)
{
    TestApp();
    struct SCase {
        const SXKey* key;
        int result;  // what the dialog returns, kModalCancel also for one its key left open
        bool open;
    };
    for (const SCase c : {SCase{&kReturn, kModalOk, false}, SCase{&kEscape, kModalCancel, false},
                          SCase{&kTab, kModalCancel, true}}) {
        SCOPED_TRACE(c.key->key);
        TColorPickerForm dlg;
        dlg.setValue(RGB(0.2f, 0.4f, 0.6f));
        bool open = false, inField = true;
        const int r = RunWithKeysInHexField(dlg, [&](QWindow* win, QLineEdit* hex) {
            hex->selectAll();
            Type(win, "ff8000");
            Press(win, *c.key);
            QApplication::processEvents();
            open = dlg.isVisible();
            inField = QApplication::focusWidget() == hex;
        });
        EXPECT_EQ(dlg.EditSharp()->text(), "ff8000");
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(open, c.open);
        EXPECT_FALSE(inField);
        EXPECT_EQ(Bytes(dlg.Value()), 0xFF8000u);
    }
}

// The field's own keys: select all, copy and paste, undo, the cursor keys, Backspace and Delete.
// Only hexadecimal digits go in, typed or pasted.
TEST(ColorPickerForm, TheHexadecimalFieldTakesItsOwnKeysAndOnlyDigits)
{
    TestApp();
    TColorPickerForm dlg;
    dlg.setValue(RGB(0.2f, 0.4f, 0.6f));
    QStringList seen;
    const int r = RunWithKeysInHexField(dlg, [&](QWindow* win, QLineEdit* hex) {
        const auto step = [&] { seen << hex->text(); };
        hex->setCursorPosition(6);
        Type(win, "12");  // six characters at most
        step();
        PressCtrl(win, 'a');
        Type(win, "ff8000");
        step();
        PressCtrl(win, 'a');
        PressCtrl(win, 'c');
        Press(win, kHome), Press(win, kDelete);
        step();
        Press(win, kEnd), Press(win, kLeft), Press(win, kBackspace);
        step();
        Type(win, "gz");  // no hexadecimal digits
        step();
        PressCtrl(win, 'a');
        PressCtrl(win, 'v');
        step();
        PressCtrl(win, 'z');
        step();
        QApplication::clipboard()->setText("#00ff00");
        PressCtrl(win, 'a');
        PressCtrl(win, 'v');
        step();
        Press(win, kReturn);
    });
    EXPECT_EQ(seen.join(' ').toStdString(), "336699 ff8000 f8000 f800 f800 ff8000 f800 f800");
    EXPECT_EQ(r, kModalOk);
    EXPECT_EQ(Bytes(dlg.Value()), 0x00F800u);
    EXPECT_FLOAT_EQ(dlg.Num(TColorPickerForm::fG).Value(), 0xF8);
}

}  // namespace
