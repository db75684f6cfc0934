// Text typed on the canvas: the text tool, the keyboard, a drag over the characters, the font
// window, the input method's composition with its clauses, the commit and its undo; the session's
// recording renders to the live picture.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextCharFormat>
#include <QTimer>

#include <cmath>
#include <memory>

#include "aids/text_editor.h"
#include "aids/ui/font_window.h"
#include "base/profile.h"
#include "controls/color_model.h"
#include "controls/picture_draw.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/color_picker_view.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/num_popup.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/preset_windows.h"
#include "palette/ui/tool_form.h"
#include "platform/virtual_keys.h"
#include "shell/shortcut_mngr.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/input_context_double.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

QPoint ViewOf(TDrawWindow* w, sPos p)
{
    const sFPos v = w->view().PaperPos2ViewPos(PointToFPos(p), 0);
    return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
}

// The text tool pressed at paper point p.
TFontTextEditor* OpenText(GuiSession& s, TDrawWindow* w, sPos p)
{
    s.form->toolSelection().setToolMode(tdFillText);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, ViewOf(w, p));
    QApplication::processEvents();
    return w->textEditor();
}

QInputMethodEvent Composition(const QString& pre, const QList<QInputMethodEvent::Attribute>& attrs)
{
    return QInputMethodEvent(pre, attrs);
}

QInputMethodEvent::Attribute Clause(int start, int len, bool target)
{
    QTextCharFormat f;
    f.setFontUnderline(true);
    if (target) f.setBackground(QColor(0, 0, 128));
    return QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, start, len, f);
}

TEST(CanvasTextGui, TypedSelectedStyledCommittedAndUndone)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(480, 320);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> blank = MergedRGB(w);
    TPaper& p = *w->document();
    const int32_t layers = p.getLayerCount();
    TFontTextEditor* e = OpenText(s, w, {60, 120});
    ASSERT_NE(e, nullptr);
    ASSERT_NE(w->fontWindow(), nullptr);
    EXPECT_TRUE(w->fontWindow()->isVisible());
    EXPECT_EQ(p.getLayerCount(), layers + 1);
    w->fontWindow()->sizeMngr().setValue(40);

    QTest::keyClicks(w->canvas(), QStringLiteral("Kestrova"));
    EXPECT_EQ(e->getText(), u"Kestrova");
    // Ctrl with a letter types nothing; the keypad's decimal key types its point.
    QTest::keyClick(w->canvas(), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(w->canvas(), Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(e->getText(), u"Kestrova.");
    QTest::keyClick(w->canvas(), Qt::Key_Backspace);
    EXPECT_EQ(e->getText(), u"Kestrova");

    // A drag over the first four characters of this new text selects them.
    const sRect r = e->displayRect();
    const int32_t y = (r.y0 + r.y1) / 2;
    const QPoint from = ViewOf(w, {r.x0 + 1, y});
    const int32_t fourth = r.x0 + (r.x1 - r.x0) * 4 / 8;
    QTest::mousePress(w->canvas(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(w->canvas(), ViewOf(w, {fourth, y}));
    QTest::mouseRelease(w->canvas(), Qt::LeftButton, Qt::NoModifier, ViewOf(w, {fourth, y}));
    EXPECT_FALSE(e->getSelectText().empty());
    EXPECT_EQ(e->getSelectText(), e->getText().substr(0, e->getSelectText().size()));
    // Styled in the font window: bold, a size and a face, each applying to the selection.
    const int32_t undos = e->getUndoCount();
    QTest::mouseClick(w->fontWindow()->boldButton(), Qt::LeftButton);
    w->fontWindow()->sizeMngr().setValue(60);
    EXPECT_EQ(e->getUndoCount(), undos + 2);
    EXPECT_TRUE(e->textList()->Items(0)->FFontData->FFont->style & kFontStyleBold);
    EXPECT_EQ(e->textList()->Items(0)->FFontData->FFont->size, 60);
    EXPECT_EQ(e->textList()->Items(7)->FFontData->FFont->size, 40);
    QComboBox* faces = w->fontWindow()->faceBox();
    const int ipa = faces->findText(QStringLiteral("IPAGothic"));
    ASSERT_GE(ipa, 0);
    faces->setCurrentIndex(ipa);
    EXPECT_EQ(e->textList()->Items(0)->FFontData->FFont->name, u"IPAGothic");
    // The editor's own undo takes the face back.
    s.form->execute(cmdEditUndo);
    EXPECT_NE(e->textList()->Items(0)->FFontData->FFont->name, u"IPAGothic");

    // Committed by the font window's OK: a text layer named by its text.
    QTest::mouseClick(w->fontWindow()->okButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w->textEditor(), nullptr);
    EXPECT_EQ(w->fontWindow(), nullptr);
    const CLayerData& ld = *p.getActiveLayerData();
    EXPECT_TRUE(ld.isTextLayer());
    EXPECT_EQ(ld.Caption(), "Kestrova");
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> written = MergedRGB(w);
    EXPECT_NE(written, blank);
    EXPECT_TRUE(ReplaysAsLive(s, w, "typed"));
    // One undo takes the whole text layer away.
    s.form->execute(cmdEditUndo);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(p.getLayerCount(), layers);
    EXPECT_EQ(MergedRGB(w), blank);
    s.form->execute(cmdEditRedo);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), written);
}

TEST(CanvasTextGui, TwoClausesOfTheInputMethodCommitJapaneseVertically)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(400, 400);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    TFontTextEditor* e = OpenText(s, w, {300, 40});
    ASSERT_NE(e, nullptr);
    w->fontWindow()->sizeMngr().setValue(48);
    QTest::mouseClick(w->fontWindow()->vertButton(), Qt::LeftButton);
    EXPECT_TRUE(e->textList()->FVert);
    EXPECT_TRUE(w->canvas()->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(static_cast<QWidget*>(w->canvas())->inputMethodQuery(Qt::ImEnabled).toBool());

    QInputMethodEvent reading = Composition(QString::fromUtf8("にほんご"), {Clause(0, 4, false)});
    QApplication::sendEvent(w->canvas(), &reading);
    EXPECT_EQ(e->getText(), u"にほんご");
    QInputMethodEvent converted =
        Composition(QString::fromUtf8("日本語"), {Clause(0, 2, true), Clause(2, 1, false)});
    QApplication::sendEvent(w->canvas(), &converted);
    EXPECT_EQ(e->getText(), u"日本語");
    ASSERT_EQ(e->imeClause(), (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(e->imeCharAttr(), (std::vector<uint8_t>{1, 1, 2}));
    // The candidate window goes to the clause being converted, on the canvas.
    const QRect cand = static_cast<QWidget*>(w->canvas())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(w->canvas()->rect().contains(cand.topLeft()));
    // The composition is drawn by the program: its clause marks are in the window's buffer.
    w->canvas()->repaint();
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("日本語"));
    QApplication::sendEvent(w->canvas(), &commit);
    EXPECT_EQ(e->getText(), u"日本語");
    EXPECT_FALSE(e->isImeComposing());
    EXPECT_EQ(e->getUndoCount(), 1);  // the committed composition, one step

    // Clause offsets beyond the text do no harm.
    QInputMethodEvent wild = Composition(QString::fromUtf8("ご"), {Clause(-5, 3, true), Clause(1, 40, false)});
    QApplication::sendEvent(w->canvas(), &wild);
    w->canvas()->repaint();
    QInputMethodEvent drop(QString(), {});
    QApplication::sendEvent(w->canvas(), &drop);
    EXPECT_EQ(e->getText(), u"日本語");

    QTest::mouseClick(w->fontWindow()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_TRUE(w->document()->getActiveLayerData()->isTextLayer());
    EXPECT_TRUE(ReplaysAsLive(s, w, "japanese"));
}

TEST(CanvasTextGui, AnEditThatCannotEndKeepsItsFontWindow)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(200, 160);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    TFontTextEditor* e = OpenText(s, w, {40, 80});
    ASSERT_NE(e, nullptr);
    // The new layer becomes the only one: an empty text cannot take it away.
    const int32_t text = p.ActiveLayer();
    ASSERT_TRUE(p.doLayerDelete(p.getActiveFlow(), text == 0 ? 1 : 0, false));
    ASSERT_EQ(p.getLayerCount(), 1);
    QTest::keyClick(w->canvas(), Qt::Key_Escape);
    ASSERT_NE(w->textEditor(), nullptr);
    ASSERT_NE(w->fontWindow(), nullptr);
    EXPECT_TRUE(w->fontWindow()->isVisible());
    // Keys still reach the text, and with text in it the edit ends.
    QTest::keyClicks(w->canvas(), QStringLiteral("AI"));
    EXPECT_EQ(w->textEditor()->getText(), u"AI");
    QTest::mouseClick(w->fontWindow()->okButton(), Qt::LeftButton);
    EXPECT_EQ(w->textEditor(), nullptr);
    EXPECT_TRUE(p.getActiveLayerData()->isTextLayer());
}

TEST(CanvasTextGui, EndingAnEmptyNewTextReturnsToTheLayerBefore)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(200, 160);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    const int32_t layers = p.getLayerCount(), active = p.ActiveLayer();
    ASSERT_NE(OpenText(s, w, {40, 80}), nullptr);
    QTest::mouseClick(w->fontWindow()->okButton(), Qt::LeftButton);
    EXPECT_EQ(w->textEditor(), nullptr);
    EXPECT_EQ(p.getLayerCount(), layers);
    EXPECT_EQ(p.ActiveLayer(), active);
}


// While text is edited the merged levels show it: a text selection tints the whole picture, typed
// characters stand where they go. Dropped, or kept as a selection, the edit leaves every level of
// the picture as it was, the navigator's small ones too.
TEST(CanvasTextGui, AnEditThatLeavesNoPixelsLeavesNoTraceInThePicture)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(320, 240);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    TPaper& p = *w->document();
    auto levels = [&] {
        std::vector<std::vector<uint32_t>> out;
        std::lock_guard lk(w->documentLock());
        for (int32_t k = 0; k < kMergedLevels; ++k) {
            const TTC* m = p.getMergedImage(k);
            std::vector<uint32_t>& px = out.emplace_back();
            for (int32_t y = 0; m && y < m->Height(); ++y)
                for (int32_t x = 0; x < m->Width(); ++x) px.push_back(m->pixelAt(x, y)->all & 0x00FFFFFFu);
        }
        return out;
    };
    const auto before = levels();
    const int32_t layers = p.getLayerCount();
    enum eEnd { kCancelButton, kDropped, kKeptSelection };
    const std::pair<TToolDetail, eEnd> cases[] = {
        {tdSelectText, kCancelButton}, {tdSelectText, kDropped}, {tdSelectText, kKeptSelection},
        {tdFillText, kCancelButton},   {tdFillText, kDropped},
    };
    for (const auto& [tool, end] : cases) {
        s.form->toolSelection().setToolMode(tool);
        QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, ViewOf(w, {30, 60}));
        ASSERT_NE(w->textEditor(), nullptr);
        w->fontWindow()->sizeMngr().setValue(80);
        QTest::keyClicks(w->canvas(), QStringLiteral("WM"));
        ASSERT_TRUE(GuiSession::settle(w));
        ASSERT_NE(levels(), before) << "the typed characters are not shown";
        if (end == kCancelButton)
            QTest::mouseClick(w->fontWindow()->cancelButton(), Qt::LeftButton);
        else if (end == kDropped)
            ASSERT_FALSE(w->endTextEdit(false));
        else
            QTest::mouseClick(w->fontWindow()->okButton(), Qt::LeftButton);
        ASSERT_EQ(w->textEditor(), nullptr);
        ASSERT_TRUE(GuiSession::settle(w));
        const auto after = levels();
        for (int32_t k = 0; k < kMergedLevels; ++k)
            EXPECT_EQ(after[size_t(k)], before[size_t(k)]) << k << " " << int(tool) << " " << end;
        EXPECT_EQ(p.hasActiveMaskImage(), end == kKeptSelection);
        EXPECT_EQ(p.getLayerCount(), layers);
        if (p.hasActiveMaskImage()) s.form->execute(129);
    }
    EXPECT_TRUE(ReplaysAsLive(s, w, "dropped_text"));
}

// The font window opens wholly on the screen: beside a window that reaches the screen's right
// edge, and from a place the profile kept on a screen that has gone.
TEST(CanvasTextGui, TheFontWindowOpensOnTheScreen)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    w->window()->showMaximized();
    if (QWidget* frame = w->parentWidget()) frame->showMaximized();
    QApplication::processEvents();
    const QRect avail = w->screen()->availableGeometry();
    AppProfile().fontDlgPosX = 0;
    AppProfile().fontDlgPosY = 0;
    ASSERT_NE(OpenText(s, w, {40, 80}), nullptr);
    EXPECT_TRUE(avail.contains(w->fontWindow()->frameGeometry()));
    QTest::mouseClick(w->fontWindow()->cancelButton(), Qt::LeftButton);
    ASSERT_EQ(w->fontWindow(), nullptr);

    AppProfile().fontDlgPosX = avail.right() + 3000;
    AppProfile().fontDlgPosY = avail.bottom() + 2000;
    ASSERT_NE(OpenText(s, w, {40, 80}), nullptr);
    EXPECT_TRUE(avail.contains(w->fontWindow()->frameGeometry()));
}

// While the text is edited each keystroke draws it afresh: characters drawn before neither darken
// by being drawn again nor stay behind once deleted, in a new text and past an old text's box.
TEST(CanvasTextGui, EachKeystrokeDrawsTheTextAfresh)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(320, 200);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> blank = MergedRGB(w);
    TFontTextEditor* e = OpenText(s, w, {40, 100});
    ASSERT_NE(e, nullptr);
    w->fontWindow()->sizeMngr().setValue(36);
    QTest::keyClicks(w->canvas(), QStringLiteral("K"));
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> one = MergedRGB(w);
    EXPECT_NE(one, blank);
    QTest::keyClicks(w->canvas(), QStringLiteral("ey"));
    QTest::keyClick(w->canvas(), Qt::Key_Backspace);
    QTest::keyClick(w->canvas(), Qt::Key_Backspace);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), one);
    QTest::keyClick(w->canvas(), Qt::Key_Backspace);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), blank);

    // Committed, then opened again: text typed beyond the layer's box goes again with its deletion.
    QTest::keyClicks(w->canvas(), QStringLiteral("K"));
    QTest::mouseClick(w->fontWindow()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_EQ(MergedRGB(w), one);
    e = OpenText(s, w, {44, 90});
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->getText(), u"K");
    QTest::keyClick(w->canvas(), Qt::Key_End);
    QTest::keyClicks(w->canvas(), QStringLiteral("WW"));
    QTest::keyClick(w->canvas(), Qt::Key_Backspace);
    QTest::keyClick(w->canvas(), Qt::Key_Backspace);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), one);
}

// The layer keys (by default Alt with a bracket chooses the layer below or above; the commands
// that move the active layer may be bound to Alt keys too, which the palette takes while a text is
// edited) leave the layers be while a text is edited, as the layer list does by taking no click
// then: the text goes into its own layer at the end, and the recording renders to the picture
// shown. Alt+[ made the paint layer active and the end drew the text into it over what was painted
// there, while the recording kept both; a moved text layer left a recording that would not render.
TEST(CanvasTextGui, TheLayerKeysLeaveTheLayersBeWhileATextIsEdited)
{
    struct SCase {
        const char* name;
        uint16_t boundToAltF2;  // a command the case binds to Alt+F2, or 0
        int key;
        uint32_t code, sym;
        const char* text;
    };
    const SCase cases[] = {
        {"layer_below", 0, Qt::Key_BracketLeft, 34, 0x5b, "["},
        {"layer_above", 0, Qt::Key_BracketRight, 35, 0x5d, "]"},
        {"move_up", 1360, Qt::Key_F2, 68, 0xffbf, ""},
        {"move_down", 1361, Qt::Key_F2, 68, 0xffbf, ""},
    };
    auto key = [](QWindow* to, QEvent::Type t, int k, Qt::KeyboardModifiers m, uint32_t code, uint32_t sym,
                  const char* text) {
        QWindowSystemInterface::handleExtendedKeyEvent(to, t, k, m, code, sym, 0, QString::fromLatin1(text));
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    auto withAlt = [&](QWindow* to, int k, uint32_t code, uint32_t sym, const char* text) {
        key(to, QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, 64, 0xffe9, "");
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
            key(to, t, k, Qt::AltModifier, code, sym, text);
        key(to, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier, 64, 0xffe9, "");
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuiSession s;
        TDrawWindow* w = s.newDocument(200, 150);
        ASSERT_NE(w, nullptr);
        TPaper& p = *w->document();
        QWindow* top = s.form->windowHandle();
        if (c.boundToAltF2 != 0) {
            CShortCutObj o;
            o.FCommand = c.boundToAltF2;
            o.FKey = uint16_t(platform::vkF1 + 1);
            o.FAlt = true;
            s.form->ShortCutMngr().appendObj(o);
            s.form->ShortCutMngr().setType();
            s.form->setShortCutKey();
            s.form->toolSelection().rebuildKeyTables();
        }
        TSystemMouse mouse;
        // A line on the bottom layer, an empty layer above it, and the bottom one active again: the
        // text's layer comes between the two.
        s.form->toolSelection().setToolMode(tdPencil5);
        mouse.drag(w, ViewOf(w, {20, 120}), ViewOf(w, {180, 120}));
        ASSERT_TRUE(w->createLayer(LM_STD));
        withAlt(top, Qt::Key_BracketLeft, 34, 0x5b, "[");
        ASSERT_EQ(p.ActiveLayer(), 0);
        s.form->toolSelection().setToolMode(tdFillText);
        mouse.move(w, ViewOf(w, {30, 60}));
        mouse.press(w, ViewOf(w, {30, 60}), Qt::LeftButton);
        mouse.release(w, ViewOf(w, {30, 60}), Qt::LeftButton);
        ASSERT_NE(w->textEditor(), nullptr);
        const int32_t text = p.ActiveLayer();
        ASSERT_EQ(text, 1);
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
            key(top, t, Qt::Key_W, Qt::NoModifier, 25, 'w', "w");
        ASSERT_EQ(w->textEditor()->getText(), u"w");
        withAlt(top, c.key, c.code, c.sym, c.text);
        EXPECT_EQ(p.ActiveLayer(), text);
        // Another tool ends the edit, keeping the text.
        s.form->toolSelection().setToolMode(tdPencil5);
        ASSERT_EQ(w->textEditor(), nullptr);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(p.getLayerCount(), 3);
        EXPECT_TRUE(p.getLayerData(text)->isTextLayer());
        EXPECT_FALSE(p.getLayerData(0)->isTextLayer());
        EXPECT_NE(PixelAt(w, 100, 120), 0xFFFFFFu) << "the line went";
        EXPECT_TRUE(ReplaysAsLive(s, w, c.name));
    }
}

// A click in the font window hands the typing back to the text: the canvas has the focus again for
// the keys and the input method, and keys the window's fields do not take are typed too.
// The style buttons show the program's pictures of bold, italic and vertical writing.
TEST(CanvasTextGui, TheStyleButtonsShowTheirPictures)
{
    GuiSession s;
    TFontWindow2 f(s.form.get());
    f.show();
    const struct {
        QWidget* button;
        const char* picture;
    } rows[] = {{f.boldButton(), "Text_Bold.png"}, {f.italicButton(), "Text_Italic.png"}, {f.vertButton(), "Text_Vert.png"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.picture);
        const TPicture p = LoadPictureResource(r.picture);
        ASSERT_FALSE(p.empty());
        TkVImageButton like(&f);
        like.setFixedSize(r.button->size());
        like.SetImage(p.pixels.data(), p.width, p.height);
        like.show();
        EXPECT_EQ(r.button->grab().toImage(), like.grab().toImage());
    }
}

TEST(CanvasTextGui, TheFontWindowsControlsHandTheTypingBack)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    TFontTextEditor* e = OpenText(s, w, {40, 100});
    ASSERT_NE(e, nullptr);
    TFontWindow2* f = w->fontWindow();
    f->activateWindow();
    f->setFocus();
    QTest::keyClicks(f, QStringLiteral("ab"));
    EXPECT_EQ(e->getText(), u"ab");
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->canvas()));
    for (QWidget* control : {f->boldButton(), f->vertButton()}) {
        f->activateWindow();
        f->setFocus();
        QTest::mouseClick(control, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->canvas()));
    }
    EXPECT_TRUE(e->textList()->FVert);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("c"));
    EXPECT_EQ(e->getText(), u"abc");
}

}  // namespace

namespace {

// A click on the size field takes the keyboard while the text is edited: the digits typed go into
// the field, also after a modifier pressed alone or an arrow; once the field is left by a key or
// by a click on the canvas, the keys and the input method reach the text again.
TEST(CanvasTextGui, TheSizeFieldTakesTheKeysItIsClickedFor)
{
    enum { byEnter, byTab, byEscape, byClick };
    for (int leave : {byEnter, byTab, byEscape, byClick}) {
        SCOPED_TRACE(leave);
        GuiSession s;
        TDrawWindow* w = s.newDocument(300, 200);
        ASSERT_NE(w, nullptr);
        TFontTextEditor* e = OpenText(s, w, {40, 100});
        ASSERT_NE(e, nullptr);
        QTest::keyClicks(w->canvas(), QStringLiteral("ab"));
        TFontWindow2* f = w->fontWindow();
        auto* size = f->findChild<QWidget*>(QStringLiteral("NumSize"));
        ASSERT_NE(size, nullptr);
        // As a window manager does, the click activates the window it lands on.
        f->activateWindow();
        QApplication::processEvents();
        QTest::mouseClick(size, Qt::LeftButton, {}, QPoint(10, size->height() / 2));
        QApplication::processEvents();
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->window(), f);
        QTest::keyPress(field, Qt::Key_Shift);
        QTest::keyRelease(field, Qt::Key_Shift);
        QTest::keyClick(field, Qt::Key_End);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), field);
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("24"));
        QApplication::processEvents();
        EXPECT_EQ(e->getText(), u"ab");
        switch (leave) {
            case byEnter: QTest::keyClick(field, Qt::Key_Return); break;
            case byTab: QTest::keyClick(field, Qt::Key_Tab); break;
            case byEscape: QTest::keyClick(field, Qt::Key_Escape); break;
            default:
                w->activateWindow();
                QApplication::processEvents();
                QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, ViewOf(w, {40, 100}));
                break;
        }
        QApplication::processEvents();
        if (leave == byEnter || leave == byTab) {
            EXPECT_EQ(f->pointNum(), 24);
        } else if (leave == byEscape) {
            EXPECT_EQ(f->pointNum(), 12);
        }
        ASSERT_EQ(w->textEditor(), e);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->canvas()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("c"));
        EXPECT_EQ(e->getText().size(), 3u);
    }
}

}  // namespace

namespace {

// A click as the window system delivers it: the window it lands on is activated first, as a window
// manager does, then the press and the release reach that window.
void ClickThroughWindow(QWidget* target, QPoint local)
{
    KeyboardToWindowOf(target);
    QWidget* top = target->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, local));
    QApplication::processEvents();
}

void ClickThroughWindow(QWidget* target) { ClickThroughWindow(target, target->rect().center()); }

// Another window of the program takes the keyboard, until the one returned goes.
[[nodiscard]] std::unique_ptr<QWidget> KeyboardToAnotherWindow()
{
    auto elsewhere = std::make_unique<QWidget>();
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    elsewhere->show();
    KeyboardToWindowOf(elsewhere.get());
    return elsewhere;
}

// The typing goes to the canvas, as after a click on it.
void TypeIntoCanvas(TDrawWindow* w)
{
    KeyboardToWindowOf(w->canvas());
    w->canvas()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QGuiApplication::focusObject(), w->canvas());
}

// Only what the input method committed goes into the text: the composition still pending when the
// edit ends by the mouse, or when a click elsewhere takes the keyboard away, is dropped, whatever
// the toolkit does on the way (it commits a pending composition when the focus leaves the canvas).
TEST(CanvasTextGui, APendingCompositionIsDroppedWhenTheMouseEndsOrLeavesTheEdit)
{
    enum EHow { kPencilChosen, kFontWindowOk, kPaneClicked, kOtherDocumentClicked };
    struct SCase {
        EHow how;
        const char* committed;
    };
    for (const SCase c : {SCase{kPencilChosen, ""}, SCase{kPencilChosen, "かき"}, SCase{kFontWindowOk, "かき"},
                          SCase{kPaneClicked, "かき"}, SCase{kOtherDocumentClicked, "かき"}}) {
        SCOPED_TRACE(int(c.how));
        GuiSession s;
        TInputContextDouble ime;
        TToolForm* palette = s.palette();
        ASSERT_NE(palette, nullptr);
        TDrawWindow* w = s.newDocument(320, 200);
        TDrawWindow* other = c.how == kOtherDocumentClicked ? s.newDocument(320, 200) : nullptr;
        ASSERT_NE(w, nullptr);
        if (other) {
            s.form->mdiArea()->tileSubWindows();
            s.form->mdiArea()->setActiveSubWindow(w);
            QApplication::processEvents();
        }
        TPaper& p = *w->document();
        const int32_t layers = p.getLayerCount();
        TFontTextEditor* e = OpenText(s, w, {40, 100});
        ASSERT_NE(e, nullptr);
        TypeIntoCanvas(w);
        const QString committed = QString::fromUtf8(c.committed);
        if (!committed.isEmpty()) {
            ime.compose(committed);
            ime.confirm();
        }
        ime.compose(QString::fromUtf8("にほn"));
        ASSERT_EQ(QString::fromStdU16String(e->getText()), committed + QString::fromUtf8("にほn"));

        switch (c.how) {
            case kPencilChosen: ClickThroughWindow(palette->KindButton(tkPencil)); break;
            case kFontWindowOk: ClickThroughWindow(w->fontWindow()->okButton()); break;
            case kPaneClicked: {
                TPalettePanes* panes = WaitForPanes(*s.form);
                ASSERT_NE(panes, nullptr);
                QWidget* info = panes->view(pidInformation);
                ASSERT_NE(info, nullptr);
                ClickThroughWindow(info);
                break;
            }
            case kOtherDocumentClicked: ClickThroughWindow(other->canvas()); break;
        }
        if (c.how == kPaneClicked) {
            // The edit goes on with the committed text, and the input method composes into it again.
            ASSERT_EQ(w->textEditor(), e);
            EXPECT_EQ(QString::fromStdU16String(e->getText()), committed);
            EXPECT_FALSE(e->isImeComposing());
            TypeIntoCanvas(w);
            ime.compose(QString::fromUtf8("く"));
            ime.confirm();
            EXPECT_EQ(QString::fromStdU16String(e->getText()), committed + QString::fromUtf8("く"));
            ime.compose(QString::fromUtf8("け"));
            ClickThroughWindow(w->fontWindow()->okButton());
        }
        ASSERT_EQ(w->textEditor(), nullptr);
        EXPECT_TRUE(ime.pending().isEmpty());
        if (committed.isEmpty()) {
            EXPECT_EQ(p.getLayerCount(), layers);
            continue;
        }
        const CLayerData& ld = *p.getActiveLayerData();
        ASSERT_TRUE(ld.isTextLayer());
        EXPECT_EQ(QString::fromStdString(ld.Caption()),
                  committed + (c.how == kPaneClicked ? QString::fromUtf8("く") : QString()));
        if (c.how == kFontWindowOk) {
            EXPECT_TRUE(ReplaysAsLive(s, w, "committed_only"));
        }
    }
}

// Zoomed in, the composition runs past the view's edge. When the edit ends with the composition
// still pending (here the pen turned round, whose eraser end calls up its own tool), the text keeps
// only what was committed, and the picture drops the rest wherever it was drawn, out of view too:
// what the view shows once scrolled there, and the navigator, is what the recording renders.
TEST(CanvasTextGui, AnEndWithACompositionPendingLeavesNoneOfItOutOfView)
{
    GuiSession s;
    TInputContextDouble ime;
    TToolForm* palette = s.palette();
    ASSERT_NE(palette, nullptr);
    TDrawWindow* w = s.newDocument(200, 150);
    ASSERT_NE(w, nullptr);
    w->ChangeZoom(3 * 36000, false);
    TFontTextEditor* e = OpenText(s, w, {60, 75});
    ASSERT_NE(e, nullptr);
    TypeIntoCanvas(w);
    ime.compose(QString::fromUtf8("かき"));
    ime.confirm();
    ime.compose(QString::fromUtf8("にほんごにほん"));
    ASSERT_TRUE(e->isImeComposing());
    ASSERT_TRUE(GuiSession::settle(w));
    const sFPos viewEnd = w->view().ViewPos2PaperPos({float(w->canvas()->width()), 0.0f}, 0);
    ASSERT_GT(float(e->displayRect().x1), viewEnd.x);

    TPen pen;
    pen.eraser = true;
    pen.tap(w, ViewOf(w, {80, 100}));
    EXPECT_EQ(palette->StylusSwitch(), ssTail);
    ASSERT_EQ(w->textEditor(), nullptr);
    EXPECT_TRUE(ime.pending().isEmpty());
    EXPECT_EQ(w->document()->getActiveLayerData()->Caption(), "かき");
    EXPECT_TRUE(ReplaysAsLive(s, w, "composition_out_of_view"));
}

// Ctrl+Alt+C is the image size command, which waits while a text is edited: pressed in the middle
// of a composition it opens nothing and types nothing, and the composition goes on. Esc then calls
// the new text off, what was committed before the key and after it alike, and the recording
// renders the picture the window shows.
TEST(CanvasTextGui, TheImageSizeKeyTypesNothingAndEscCallsTheNewTextOff)
{
    GuiSession s;
    TInputContextDouble ime;
    TDrawWindow* w = s.newDocument(320, 180);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> blank = MergedRGB(w);
    TPaper& p = *w->document();
    const int32_t layers = p.getLayerCount();
    TFontTextEditor* e = OpenText(s, w, {60, 100});
    ASSERT_NE(e, nullptr);
    TypeIntoCanvas(w);
    ime.compose(QString::fromUtf8("テスト"));
    ime.confirm();
    ime.compose(QString::fromUtf8("かき"));
    int modals = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            ++modals;
            m->close();
        }
    });
    closer.start(10);
    QWindow* top = s.form->windowHandle();
    const auto key = [&](QEvent::Type type, int k, Qt::KeyboardModifiers m, uint32_t code, uint32_t sym, uint32_t state,
                         const char* text) {
        QWindowSystemInterface::handleExtendedKeyEvent(top, type, k, m, code, sym, state, text);
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37, 0xffe3, 0, "");
    key(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier, 64, 0xffe9, 4, "");
    key(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, 54, 'c', 12, "\x03");
    key(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, 54, 'c', 12, "\x03");
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::ControlModifier, 64, 0xffe9, 12, "");
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 37, 0xffe3, 4, "");
    QTest::qWait(30);
    EXPECT_EQ(modals, 0);
    ASSERT_EQ(w->textEditor(), e);
    EXPECT_TRUE(e->isImeComposing());
    EXPECT_EQ(e->getText(), u"テストかき");
    EXPECT_EQ(p.PaperSize().x, 320);
    ime.confirm();
    EXPECT_EQ(e->getText(), u"テストかき");

    key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 9, 0xff1b, 0, "\x1b");
    key(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, 9, 0xff1b, 0, "\x1b");
    EXPECT_EQ(w->textEditor(), nullptr);
    EXPECT_EQ(p.getLayerCount(), layers);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), blank);
    EXPECT_TRUE(ReplaysAsLive(s, w, "text_called_off"));
}

// A click on a button of the font window gives that window the keyboard, and the window manager
// may do so after the click handed the typing back to the text. Every letter typed then still goes
// through the input method, which composes into the text and opens its candidates at the text's
// caret; the keys it lets pass reach the text too, and take the keyboard back to the canvas. As on
// the canvas, a composition still pending when the keyboard leaves the window is dropped.
TEST(CanvasTextGui, LettersTypedAfterAClickOnTheFontWindowGoThroughTheInputMethod)
{
    for (const bool vert : {false, true}) {
        SCOPED_TRACE(vert);
        GuiSession s;
        TInputContextDouble ime;
        TDrawWindow* w = s.newDocument(320, 200);
        ASSERT_NE(w, nullptr);
        TFontTextEditor* e = OpenText(s, w, {160, 100});
        ASSERT_NE(e, nullptr);
        TypeIntoCanvas(w);
        TFontWindow2* f = w->fontWindow();
        ClickThroughWindow(vert ? f->vertButton() : f->boldButton());
        KeyboardToWindowOf(f);
        ASSERT_EQ(QGuiApplication::focusObject(), f);

        ime.type(QStringLiteral("nihongo"));
        EXPECT_EQ(ime.pending(), QStringLiteral("nihongo"));
        EXPECT_TRUE(e->isImeComposing());
        EXPECT_EQ(e->getText(), u"nihongo");
        EXPECT_EQ(QGuiApplication::focusObject(), f);
        const QRect caret = static_cast<QWidget*>(w->canvas())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QRect anchor = TInputContextDouble::candidateAnchor();
        EXPECT_EQ(QRect(QGuiApplication::focusWindow()->mapToGlobal(anchor.topLeft()), anchor.size()),
                  QRect(w->canvas()->mapToGlobal(caret.topLeft()), caret.size()));
        ime.compose(QString::fromUtf8("日本語"), {Clause(0, 3, true)});
        ime.confirm();
        EXPECT_EQ(e->getText(), u"日本語");
        EXPECT_FALSE(e->isImeComposing());

        // The keyboard going from the window to the text itself keeps the composition.
        ime.type(QStringLiteral("ka"));
        ASSERT_EQ(e->getText(), u"日本語ka");
        KeyboardToWindowOf(w->canvas());
        EXPECT_EQ(QGuiApplication::focusObject(), w->canvas());
        EXPECT_TRUE(e->isImeComposing());
        EXPECT_EQ(ime.pending(), QStringLiteral("ka"));
        ime.confirm();
        EXPECT_EQ(e->getText(), u"日本語ka");
        EXPECT_FALSE(e->isImeComposing());

        // Going anywhere else, it drops it.
        KeyboardToWindowOf(f);
        ime.type(QStringLiteral("ku"));
        ASSERT_EQ(e->getText(), u"日本語kaku");
        std::unique_ptr<QWidget> elsewhere = KeyboardToAnotherWindow();
        EXPECT_EQ(e->getText(), u"日本語ka");
        EXPECT_FALSE(e->isImeComposing());
        EXPECT_TRUE(ime.pending().isEmpty());
        elsewhere.reset();

        KeyboardToWindowOf(f);
        QTest::keyClick(f->windowHandle(), Qt::Key_Backspace);
        QApplication::processEvents();
        EXPECT_EQ(e->getText(), u"日本語k");
        EXPECT_EQ(QGuiApplication::focusObject(), w->canvas());
        ime.type(QStringLiteral("ka"));
        ime.confirm();
        EXPECT_EQ(e->getText(), u"日本語kka");
        ClickThroughWindow(f->okButton());
        ASSERT_EQ(w->textEditor(), nullptr);
        EXPECT_EQ(w->document()->getActiveLayerData()->Caption(), "日本語kka");
    }
}

// A press on the document window's own scroll bars scrolls the view and leaves the keyboard with
// the text: the composition in progress goes on, and what the person commits goes into the text.
// So also while the font window holds the keyboard (after a click on an empty part of it), whether
// the window manager then gives the document's window the keyboard for the press, or leaves it
// with the font window.
TEST(CanvasTextGui, ACompositionGoesOnPastAPressOnTheScrollBars)
{
    enum EHolder { kCanvas, kFontWindowActivatingTheDocument, kFontWindowKeepingTheKeyboard };
    for (const EHolder holder : {kCanvas, kFontWindowActivatingTheDocument, kFontWindowKeepingTheKeyboard}) {
        SCOPED_TRACE(int(holder));
        GuiSession s;
        TInputContextDouble ime;
        TDrawWindow* w = s.newDocument(3000, 2000);
        ASSERT_NE(w, nullptr);
        const QPoint middle = w->canvas()->rect().center();
        const sFPos at = w->view().ViewPos2PaperPos({float(middle.x()), float(middle.y())}, 0);
        TFontTextEditor* e = OpenText(s, w, {int32_t(at.x), int32_t(at.y)});
        ASSERT_NE(e, nullptr);
        TFontWindow2* f = w->fontWindow();
        const QList<QScrollBar*> bars = w->findChildren<QScrollBar*>();
        ASSERT_EQ(bars.size(), 2);
        for (QScrollBar* bar : bars) {
            SCOPED_TRACE(int(bar->orientation()));
            QObject* holding = w->canvas();
            if (holder == kCanvas) {
                TypeIntoCanvas(w);
            } else {
                const QPoint empty(2, 2);
                ASSERT_EQ(f->childAt(empty), nullptr);
                ClickThroughWindow(f, empty);
                ASSERT_EQ(QGuiApplication::focusObject(), f);
                if (holder == kFontWindowKeepingTheKeyboard) holding = f;
            }
            const std::u16string text = e->getText();
            ime.compose(QString::fromUtf8("二本"), {Clause(0, 2, true)});
            ASSERT_EQ(e->getText(), text + u"二本");
            ASSERT_TRUE(bar->isVisible());
            const int before = bar->value();
            // The arrow at the bar's far end.
            const QPoint arrow = bar->orientation() == Qt::Horizontal ? QPoint(bar->width() - 4, bar->height() / 2)
                                                                      : QPoint(bar->width() / 2, bar->height() - 4);
            if (holder == kFontWindowKeepingTheKeyboard) {
                QWidget* top = bar->window();
                QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, bar->mapTo(top, arrow));
                QApplication::processEvents();
            } else {
                ClickThroughWindow(bar, arrow);
            }
            EXPECT_GT(bar->value(), before);
            EXPECT_EQ(QGuiApplication::focusObject(), holding);
            EXPECT_TRUE(e->isImeComposing());
            EXPECT_EQ(ime.pending(), QString::fromUtf8("二本"));
            EXPECT_EQ(e->getText(), text + u"二本");
            ime.enter();
            EXPECT_EQ(e->getText(), text + u"二本");
            EXPECT_FALSE(e->isImeComposing());
        }
        ClickThroughWindow(f->okButton());
        ASSERT_EQ(w->textEditor(), nullptr);
        EXPECT_EQ(w->document()->getActiveLayerData()->Caption(), "二本二本");
    }
}

// A press that takes no keyboard leaves it where it was, and the composition goes on whichever of
// the canvas and the font window holds it: a press on the empty space around the documents or on
// the status bar, by the mouse or by the pen, and a press on the font window while it holds the
// keyboard. So does a press on the document window's own title bar or frame, which leaves the
// keyboard with the canvas, also while the font window holds it and the window manager gives the
// document's window the keyboard, or leaves it with the font window. A press on another
// document's title bar moves the work there: the text ends with what was committed, without the
// conversion.
TEST(CanvasTextGui, ACompositionGoesOnPastAPressThatLeavesTheKeyboardWhereItWas)
{
    enum EHolder { kCanvas, kFontWindowActivatingTheDocument, kFontWindowKeepingTheKeyboard };
    enum EPlace { kAroundTheDocuments, kStatusBar, kDocumentFrame, kFontWindow, kTitleBar, kOtherTitleBar };
    struct SCase {
        EHolder holder;
        EPlace place;
        bool kept;
    };
    const SCase cases[] = {
        {kCanvas, kAroundTheDocuments, true},
        {kCanvas, kStatusBar, true},
        {kCanvas, kDocumentFrame, true},
        {kFontWindowActivatingTheDocument, kAroundTheDocuments, true},
        {kFontWindowActivatingTheDocument, kStatusBar, true},
        {kFontWindowActivatingTheDocument, kDocumentFrame, true},
        {kFontWindowActivatingTheDocument, kFontWindow, true},
        {kFontWindowKeepingTheKeyboard, kAroundTheDocuments, true},
        {kFontWindowKeepingTheKeyboard, kStatusBar, true},
        {kFontWindowKeepingTheKeyboard, kDocumentFrame, true},
        {kFontWindowKeepingTheKeyboard, kFontWindow, true},
        {kCanvas, kTitleBar, true},
        {kFontWindowActivatingTheDocument, kTitleBar, true},
        {kFontWindowKeepingTheKeyboard, kTitleBar, true},
        {kCanvas, kOtherTitleBar, false},
        {kFontWindowActivatingTheDocument, kOtherTitleBar, false},
    };
    TPen pen;
    for (const SCase& c : cases) {
        for (const bool byPen : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.holder << " " << c.place << " " << byPen);
            GuiSession s;
            TInputContextDouble ime;
            TDrawWindow* w = s.newDocument(300, 200);
            ASSERT_NE(w, nullptr);
            TDrawWindow* other = c.place == kOtherTitleBar ? s.newDocument(300, 200) : nullptr;
            if (other) {
                s.form->mdiArea()->tileSubWindows();
                s.form->mdiArea()->setActiveSubWindow(w);
                QApplication::processEvents();
            }
            const int32_t layers = w->document()->getLayerCount();
            TFontTextEditor* e = OpenText(s, w, {40, 100});
            ASSERT_NE(e, nullptr);
            TFontWindow2* f = w->fontWindow();
            QObject* holding = w->canvas();
            if (c.holder == kCanvas) {
                TypeIntoCanvas(w);
            } else {
                ClickThroughWindow(f, QPoint(2, 2));
                ASSERT_EQ(QGuiApplication::focusObject(), f);
                if (c.holder == kFontWindowKeepingTheKeyboard) holding = f;
            }
            if (c.place == kFontWindow) holding = f;
            ime.compose(QString::fromUtf8("二本"), {Clause(0, 2, true)});
            ASSERT_EQ(e->getText(), u"二本");

            QWidget* target = nullptr;
            QPoint at;
            switch (c.place) {
                case kAroundTheDocuments:
                    target = s.form->mdiArea()->viewport();
                    at = QPoint(10, target->height() - 10);
                    break;
                // The bar is its panels; the hint panel does nothing with a press.
                case kStatusBar: target = s.form->statusPanel(stiHint); at = target->rect().center(); break;
                case kDocumentFrame: target = w; at = QPoint(w->width() / 2, w->height() - 2); break;
                case kFontWindow: target = f; at = QPoint(2, 2); break;
                case kTitleBar:
                case kOtherTitleBar: {
                    TDrawWindow* titled = c.place == kTitleBar ? w : other;
                    target = titled;
                    at = QPoint(titled->width() / 2, titled->widget()->y() / 2);
                    break;
                }
            }
            QWidget* top = target->window();
            ASSERT_EQ(top->childAt(target->mapTo(top, at)), c.place == kFontWindow ? nullptr : target);
            if (c.holder != kFontWindowKeepingTheKeyboard) KeyboardToWindowOf(top);
            if (byPen) {
                pen.tap(target, at);
            } else {
                QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, at));
            }
            QApplication::processEvents();
            if (c.place == kOtherTitleBar) {
                // The work moves to the other document: the text ends with what was committed
                // (nothing here, so its new layer goes again), and the conversion is not part of it.
                EXPECT_EQ(s.form->mdiArea()->activeSubWindow(), other);
                EXPECT_EQ(QGuiApplication::focusObject(), other->canvas());
                EXPECT_EQ(w->textEditor(), nullptr);
                EXPECT_TRUE(ime.pending().isEmpty());
                EXPECT_EQ(w->document()->getLayerCount(), layers);
                continue;
            }
            ASSERT_EQ(w->textEditor(), e);
            EXPECT_EQ(QGuiApplication::focusObject(), holding);
            EXPECT_EQ(e->isImeComposing(), c.kept);
            EXPECT_EQ(ime.pending(), c.kept ? QString::fromUtf8("二本") : QString());
            EXPECT_EQ(e->getText(), c.kept ? u"二本" : u"");
            ime.enter();
            EXPECT_EQ(e->getText(), c.kept ? u"二本" : u"\r\n");
            EXPECT_FALSE(e->isImeComposing());
        }
    }
}

// The font window opens over the text's first place, and a painter moves it aside in the middle
// of a conversion: the window manager gives it the keyboard as its title bar is pressed, or as a
// press on it arrives, before that press or after. The conversion goes on there, nothing of it
// lost, and the person commits it through the font window. A window manager that holds the
// keyboard while the window moves takes it away from the input method too: the text keeps the
// conversion. Either way the typing goes on into the text; the keyboard going to any other window
// still drops a conversion.
TEST(CanvasTextGui, AConversionGoesOnWhenTheFontWindowTakesTheKeyboard)
{
    enum EHow { kTitleBarPressed, kTitleBarDragged, kActivatedThenPressed, kPressedThenActivated };
    for (const EHow how : {kTitleBarPressed, kTitleBarDragged, kActivatedThenPressed, kPressedThenActivated}) {
        SCOPED_TRACE(int(how));
        GuiSession s;
        TInputContextDouble ime;
        TDrawWindow* w = s.newDocument(320, 200);
        ASSERT_NE(w, nullptr);
        TFontTextEditor* e = OpenText(s, w, {40, 100});
        ASSERT_NE(e, nullptr);
        TypeIntoCanvas(w);
        TFontWindow2* f = w->fontWindow();
        ime.type(QStringLiteral("nihongo"));
        ime.compose(QString::fromUtf8("日本語"), {Clause(0, 3, true)});
        ASSERT_EQ(e->getText(), u"日本語");
        ASSERT_TRUE(e->isImeComposing());
        const QPoint empty(2, 2);
        ASSERT_EQ(f->childAt(empty), nullptr);
        switch (how) {
            case kTitleBarPressed: KeyboardToWindowOf(f); break;
            case kTitleBarDragged:
                // The window manager holds the keyboard while the window moves.
                KeyboardToWindowOf(f);
                QWindowSystemInterface::handleWindowActivated(nullptr);
                QWindowSystemInterface::flushWindowSystemEvents();
                ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
                QWindowSystemInterface::handleWindowActivated(f->windowHandle());
                QWindowSystemInterface::flushWindowSystemEvents();
                break;
            case kActivatedThenPressed: ClickThroughWindow(f, empty); break;
            case kPressedThenActivated:
                QTest::mouseClick(f->windowHandle(), Qt::LeftButton, {}, empty);
                KeyboardToWindowOf(f);
                break;
        }
        QApplication::processEvents();
        const bool held = how == kTitleBarDragged;
        ASSERT_EQ(w->textEditor(), e);
        EXPECT_EQ(QGuiApplication::focusWindow(), f->windowHandle());
        EXPECT_EQ(e->getText(), u"日本語");
        EXPECT_EQ(e->isImeComposing(), !held);
        EXPECT_EQ(ime.pending(), held ? QString() : QString::fromUtf8("日本語"));
        EXPECT_TRUE(w->canvas()->testAttribute(Qt::WA_InputMethodEnabled));
        // The keys go on through the input method into the text, none into the window's fields.
        ASSERT_EQ(QGuiApplication::focusObject(), f);
        if (!held) ime.enter();
        EXPECT_EQ(e->getText(), u"日本語");
        EXPECT_FALSE(e->isImeComposing());
        ime.type(QStringLiteral("ka"));
        EXPECT_EQ(e->getText(), u"日本語ka");
        EXPECT_TRUE(e->isImeComposing());
        ime.compose(QString::fromUtf8("か"), {Clause(0, 1, true)});
        ime.confirm();
        EXPECT_EQ(e->getText(), u"日本語か");

        // Back on the canvas, a conversion the keyboard takes to another window is dropped.
        TypeIntoCanvas(w);
        ime.type(QStringLiteral("ki"));
        ASSERT_EQ(e->getText(), u"日本語かki");
        std::unique_ptr<QWidget> elsewhere = KeyboardToAnotherWindow();
        EXPECT_EQ(e->getText(), u"日本語か");
        EXPECT_FALSE(e->isImeComposing());
        EXPECT_TRUE(ime.pending().isEmpty());
        elsewhere.reset();

        ClickThroughWindow(f->okButton());
        ASSERT_EQ(w->textEditor(), nullptr);
        EXPECT_EQ(w->document()->getActiveLayerData()->Caption(), "日本語か");
        EXPECT_TRUE(ReplaysAsLive(s, w, "conversion_kept"));
    }
}

// In a kana mode the input method would compose the digits typed into the size field in their wide
// forms; the field takes the keys as typed instead, and one Enter sets the size typed. The keys
// then go to the text again, through the input method.
TEST(CanvasTextGui, TheSizeFieldTakesANumberTypedWithTheInputMethodOn)
{
    GuiSession s;
    TInputContextDouble ime;
    TDrawWindow* w = s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    TFontTextEditor* e = OpenText(s, w, {40, 100});
    ASSERT_NE(e, nullptr);
    TypeIntoCanvas(w);
    ime.type(QStringLiteral("ka"));
    ime.enter();
    ASSERT_EQ(e->getText(), u"ka");
    TFontWindow2* f = w->fontWindow();
    auto* size = f->findChild<TNumLabelEditPopup*>(QStringLiteral("NumSize"));
    ASSERT_NE(size, nullptr);
    ASSERT_EQ(f->pointNum(), 12);
    ClickThroughWindow(size, QPoint(10, size->height() / 2));
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    ime.type(QStringLiteral("36"));
    EXPECT_EQ(field->text(), QStringLiteral("36"));
    ime.enter();
    QApplication::processEvents();
    EXPECT_EQ(f->pointNum(), 36);
    EXPECT_EQ(size->Text(), QStringLiteral("36"));
    EXPECT_EQ(e->getText(), u"ka");
    EXPECT_EQ(QGuiApplication::focusObject(), w->canvas());
    ime.type(QStringLiteral("ki"));
    EXPECT_TRUE(e->isImeComposing());
    ime.enter();
    EXPECT_EQ(e->getText(), u"kaki");
}

// Keys as an X server with a Russian, Greek or Ukrainian layout reports them, which the input method
// lets pass: the letters go into the text whatever their alphabet, also after Shift, Backspace or an
// arrow, and the keys that type no character (Ctrl with a letter of either alphabet, Tab, a
// function key, a modifier alone) type none, while Backspace erases and Return breaks the line (a
// CR and an LF). What the input method takes from the keyboard goes in once, as it commits it. The
// text keeps its letters through the commit and the recording.
TEST(CanvasTextGui, LettersOfEveryAlphabetTypedOnTheKeyboardGoIntoTheText)
{
    struct SKey {
        int key;
        Qt::KeyboardModifiers mods;
        uint32_t code, sym;
        const char* text;
        const char* then;  // the text afterwards
    };
    const SKey keys[] = {
        {Qt::Key_A, {}, 38, 'a', "a", "a"},
        {0x424, {}, 38, 0x6c6, "ф", "aф"},
        {0x42f, Qt::ShiftModifier, 52, 0x6f1, "Я", "aфЯ"},
        {0x39b, {}, 46, 0x7eb, "λ", "aфЯλ"},
        {0x3a9, Qt::ShiftModifier, 55, 0x7d9, "Ω", "aфЯλΩ"},
        {0x404, {}, 48, 0x6a4, "є", "aфЯλΩє"},
        {Qt::Key_Adiaeresis, {}, 48, 0xe4, "ä", "aфЯλΩєä"},
        {0x424, Qt::ControlModifier, 38, 0x6c6, "ф", "aфЯλΩєä"},
        {Qt::Key_B, Qt::ControlModifier, 56, 'b', "\x02", "aфЯλΩєä"},
        {Qt::Key_Tab, {}, 23, 0xff09, "\t", "aфЯλΩєä"},
        {Qt::Key_F2, {}, 68, 0xffbf, "", "aфЯλΩєä"},
        {Qt::Key_Shift, Qt::ShiftModifier, 50, 0xffe1, "", "aфЯλΩєä"},
        {Qt::Key_Backspace, {}, 22, 0xff08, "\b", "aфЯλΩє"},
        {Qt::Key_Return, {}, 36, 0xff0d, "\r", "aфЯλΩє\r\n"},
        {0x44f, {}, 52, 0x6d1, "я", "aфЯλΩє\r\nя"},
        {Qt::Key_Left, {}, 113, 0xff51, "", "aфЯλΩє\r\nя"},
        {0x3b1, {}, 38, 0x7e1, "α", "aфЯλΩє\r\nαя"},
    };
    // A modifier's own key goes down before the key it modifies and up after it; the X state of
    // each event names the modifiers held.
    auto send = [](QWindow* to, QEvent::Type t, int k, Qt::KeyboardModifiers m, uint32_t code, uint32_t sym,
                   const QString& text) {
        const uint32_t state = (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 4 : 0);
        QWindowSystemInterface::handleExtendedKeyEvent(to, t, k, m, code, sym, state, text);
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    auto type = [&](QWindow* to, const SKey& k) {
        const bool shift = k.mods & Qt::ShiftModifier && k.key != Qt::Key_Shift, ctrl = k.mods & Qt::ControlModifier;
        if (shift) send(to, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 50, 0xffe1, {});
        if (ctrl) send(to, QEvent::KeyPress, Qt::Key_Control, k.mods, 37, 0xffe3, {});
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
            send(to, t, k.key, k.mods, k.code, k.sym, QString::fromUtf8(k.text));
        if (ctrl) send(to, QEvent::KeyRelease, Qt::Key_Control, k.mods & ~Qt::ControlModifier, 37, 0xffe3, {});
        if (shift) send(to, QEvent::KeyRelease, Qt::Key_Shift, {}, 50, 0xffe1, {});
    };
    GuiSession s;
    TInputContextDouble ime;
    TDrawWindow* w = s.newDocument(320, 200);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    const int32_t layers = p.getLayerCount();
    TFontTextEditor* e = OpenText(s, w, {40, 60});
    ASSERT_NE(e, nullptr);
    TypeIntoCanvas(w);
    QWindow* top = s.form->windowHandle();
    for (const SKey& k : keys) {
        type(top, k);
        ASSERT_EQ(w->textEditor(), e);
        EXPECT_EQ(QString::fromStdU16String(e->getText()), QString::fromUtf8(k.then))
            << "after the key 0x" << std::hex << k.key << " typing \"" << k.text << "\"";
    }

    // Keys the input method takes: composed, converted and committed, each commit going in once;
    // the releases it lets pass type nothing.
    type(top, SKey{Qt::Key_End, {}, 115, 0xff57, "", ""});
    const QString before = QString::fromStdU16String(e->getText());
    ime.type(QStringLiteral("nihon"));
    ime.compose(QString::fromUtf8("日本"), {Clause(0, 2, true)});
    ime.confirm();
    EXPECT_EQ(QString::fromStdU16String(e->getText()), before + QString::fromUtf8("日本"));
    ime.type(QString::fromUtf8("жы"));
    ime.confirm();
    EXPECT_EQ(QString::fromStdU16String(e->getText()), before + QString::fromUtf8("日本жы"));
    EXPECT_FALSE(e->isImeComposing());

    ClickThroughWindow(w->fontWindow()->okButton());
    ASSERT_EQ(w->textEditor(), nullptr);
    const CLayerData& ld = *p.getActiveLayerData();
    ASSERT_TRUE(ld.isTextLayer());
    EXPECT_EQ(ld.textList()->Count(), int32_t((before + QString::fromUtf8("日本жы")).size()));
    EXPECT_TRUE(ReplaysAsLive(s, w, "every_alphabet"));

    // Escape, on a Russian layout too, calls a new text off.
    ASSERT_NE(OpenText(s, w, {200, 150}), nullptr);
    TypeIntoCanvas(w);
    type(top, keys[1]);
    ASSERT_EQ(w->textEditor()->getText(), u"ф");
    type(top, SKey{Qt::Key_Escape, {}, 9, 0xff1b, "\x1b", ""});
    EXPECT_EQ(w->textEditor(), nullptr);
    EXPECT_EQ(p.getLayerCount(), layers + 1);
}

// The smallest whole-pixel rectangle of the canvas that holds paper rectangle r as the view shows it.
QRect ViewBox(TDrawWindow* w, const sRect& r)
{
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const sPos corner : {sPos{r.x0, r.y0}, sPos{r.x1, r.y0}, sPos{r.x1, r.y1}, sPos{r.x0, r.y1}}) {
        const sFPos v = w->view().PaperPos2ViewPos(PointToFPos(corner), 0);
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    return QRect(QPoint(int(std::floor(x0)), int(std::floor(y0))),
                 QPoint(int(std::ceil(x1)) - 1, int(std::ceil(y1)) - 1));
}

// The caret rectangle the canvas gives the input method, at the text's size and the view's zoom and
// turn. The input method opens its candidate list under it, and its panel places the list by the
// rectangle it heard of last, which may still be the one of the candidate before: what counts is
// that the list's place is clear of the composition and stays where it is while the candidates
// change. Horizontal text hands over the composition's box, from the clause being converted on;
// vertical text the column's right edge at the top of the composition, so that the list opens
// beside the column, whatever the candidate's length.
TEST(CanvasTextGui, TheInputMethodsCaretRectangleIsTheCompositionsBox)
{
    struct SCase {
        bool vert;
        int32_t zoom;
        float degree;
    };
    for (const SCase c : {SCase{false, 36000, 0.0f}, SCase{false, 54000, 30.0f}, SCase{true, 36000, 0.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.vert << " " << c.zoom << " " << c.degree);
        GuiSession s;
        TInputContextDouble ime;
        TDrawWindow* w = s.newDocument(400, 300);
        ASSERT_NE(w, nullptr);
        w->ChangeZoom(c.zoom, false);
        if (c.degree != 0.0f) w->dispatchRotate(true, c.degree);
        TFontTextEditor* e = OpenText(s, w, c.vert ? sPos{300, 20} : sPos{20, 150});
        ASSERT_NE(e, nullptr);
        w->fontWindow()->sizeMngr().setValue(72);
        if (c.vert) QTest::mouseClick(w->fontWindow()->vertButton(), Qt::LeftButton);
        ASSERT_EQ(e->textList()->FVert, c.vert);
        TypeIntoCanvas(w);
        const QPoint canvasAt = w->canvas()->mapTo(w->canvas()->window(), QPoint(0, 0));

        // The text is all composition: its box is the text's, with the band its clause marks are
        // drawn in (2 pixels under a line, right of a column).
        ime.compose(QString::fromUtf8("にほんご"));
        const sRect r = e->displayRect();
        const QRect box = ViewBox(w, {r.x0, r.y0, r.x1, r.y1 + 2});
        ASSERT_GT(box.height(), 40);
        if (c.vert) {
            const QRect edge(ViewBox(w, {r.x1 + 2, r.y0, r.x1 + 2, r.y0}).topLeft(), QSize(1, 1));
            EXPECT_EQ(TInputContextDouble::candidateAnchor(), edge.translated(canvasAt));
            for (const char* candidate : {"日本語", "ニホンゴ"}) {
                ime.compose(QString::fromUtf8(candidate), {Clause(0, int(QString::fromUtf8(candidate).size()), true)});
                EXPECT_EQ(TInputContextDouble::candidateAnchor(), edge.translated(canvasAt)) << candidate;
            }
            continue;
        }
        EXPECT_EQ(TInputContextDouble::candidateAnchor(), box.translated(canvasAt));
        if (c.degree != 0.0f) continue;
        ime.compose(QString::fromUtf8("日本語"), {Clause(0, 2, false), Clause(2, 1, true)});
        const sRect d = e->displayRect();
        const QRect whole = ViewBox(w, {d.x0, d.y0, d.x1, d.y1 + 2});
        sPos at;
        ASSERT_TRUE(e->getImeCandidatePos(at));
        const QRect fromTarget(QPoint(ViewBox(w, {at.x, at.y, at.x, at.y}).left(), whole.top()), whole.bottomRight());
        ASSERT_GT(fromTarget.left(), whole.left());
        EXPECT_EQ(TInputContextDouble::candidateAnchor(), fromTarget.translated(canvasAt));
    }
}


// Texts typed with the text tool and merged down with Ctrl+E make a raster layer that a pen stroke
// right across the paper paints along its whole length, as it paints on any layer, beside and below
// the texts too; the session's recording renders to the live picture.
TEST(CanvasTextGui, TextLayersMergedDownTakeAPenStrokeAcrossThePaper)
{
    auto key = [](QWindow* to, QEvent::Type t, int k, Qt::KeyboardModifiers m, uint32_t code, uint32_t sym,
                  const char* text) {
        QWindowSystemInterface::handleExtendedKeyEvent(to, t, k, m, code, sym, m & Qt::ControlModifier ? 4 : 0,
                                                       QString::fromLatin1(text));
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    struct SCase {
        int texts, merges;
    };
    for (const SCase c : {SCase{2, 1}, SCase{3, 2}}) {
        SCOPED_TRACE(std::to_string(c.texts) + " texts");
        GuiSession s;
        TDrawWindow* w = s.newDocument(320, 150);
        ASSERT_NE(w, nullptr);
        TPaper& p = *w->document();
        QWindow* top = s.form->windowHandle();
        TToolForm* palette = s.palette();
        TSystemMouse mouse;
        TPen pen;
        palette->setStylusSwitch(ssNib);
        palette->SetToolMode(tdPencil5);
        palette->SetPenRadius(3.0f);
        palette->setForegroundColor(0x102040u);
        QApplication::processEvents();
        // The columns a stroke by the pen from x 20 to 300 at row y changes in the picture.
        auto across = [&](float y) {
            const std::vector<uint32_t> before = MergedRGB(w);
            const QPoint a = ViewOf(w, {20, int32_t(y)}), b = ViewOf(w, {300, int32_t(y)});
            pen.proximity(w, true);
            pen.up(w, a);
            for (int i = 0; i <= 8; ++i) pen.down(w, a + (b - a) * i / 8, 0.8);
            pen.up(w, b);
            pen.proximity(w, false);
            EXPECT_TRUE(GuiSession::settle(w));
            const std::vector<uint32_t> after = MergedRGB(w);
            int x0 = 320, x1 = -1;
            for (size_t i = 0; i < after.size(); ++i)
                if (after[i] != before[i]) x0 = std::min(x0, int(i % 320)), x1 = std::max(x1, int(i % 320));
            return std::pair<int, int>{x0, x1};
        };
        // The stroke on the bottom layer, as on any layer: its ends taper.
        const auto whole = across(125);
        ASSERT_LT(whole.first, 40);
        ASSERT_GT(whole.second, 260);

        // Texts in another colour than the strokes, so that a stroke over them changes their pixels.
        palette->setForegroundColor(0xC04010u);
        for (int k = 0; k < c.texts; ++k) {
            palette->SetToolMode(tdFillText);
            QApplication::processEvents();
            const QPoint at = ViewOf(w, {30 + 80 * k, 15 + 30 * k});
            mouse.move(w, at);
            mouse.press(w, at, Qt::LeftButton);
            mouse.release(w, at, Qt::LeftButton);
            ASSERT_NE(w->textEditor(), nullptr);
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                key(top, t, Qt::Key_W, Qt::NoModifier, 25, 'w', "w");
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                key(top, t, Qt::Key_M, Qt::NoModifier, 58, 'm', "m");
            palette->SetToolMode(tdPencil5);
            QApplication::processEvents();
            ASSERT_EQ(w->textEditor(), nullptr);
            ASSERT_TRUE(p.getLayerData(p.ActiveLayer())->isTextLayer());
        }
        palette->setForegroundColor(0x102040u);
        ASSERT_TRUE(GuiSession::settle(w));
        const std::vector<uint32_t> shown = MergedRGB(w);
        for (int m = 0; m < c.merges; ++m) {
            w->canvas()->setFocus();
            key(top, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 37, 0xffe3, "");
            key(top, QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier, 26, 'e', "\x05");
            key(top, QEvent::KeyRelease, Qt::Key_E, Qt::ControlModifier, 26, 'e', "\x05");
            key(top, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, 37, 0xffe3, "");
            ASSERT_TRUE(GuiSession::settle(w));
        }
        ASSERT_EQ(p.getLayerCount(), 2);
        ASSERT_EQ(p.ActiveLayer(), 1);
        ASSERT_EQ(p.getLayerData(1)->LayerType(), ltRaster);
        EXPECT_EQ(MergedRGB(w), shown) << "the merge changed the picture";
        for (const float y : {8.f, 40.f, 75.f, 110.f, 140.f})
            EXPECT_EQ(across(y), whole) << "the stroke at row " << y << " on the merged layer";
        EXPECT_TRUE(ReplaysAsLive(s, w, "merged_texts_" + std::to_string(c.texts)));
    }
}

}  // namespace

namespace {

// A key pressed and let go as the X platform hands it to the window with the keyboard.
struct SXKey {
    int key;
    uint32_t code, sym;
    const char* text;
};
constexpr SXKey kKeyL{Qt::Key_L, 46, 'l', "l"};

void PressKey(const SXKey& k, Qt::KeyboardModifiers mods = {})
{
    QWindow* to = QGuiApplication::focusWindow();
    ASSERT_NE(to, nullptr);
    const uint32_t state = mods & Qt::ShiftModifier ? 1 : 0;
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleExtendedKeyEvent(to, t, k.key, mods, k.code, k.sym, state,
                                                       QString::fromLatin1(k.text));
    QWindowSystemInterface::flushWindowSystemEvents();
}

void TypeDigits(const char* digits)
{
    for (const char* d = digits; *d; ++d) {
        const char text[2] = {*d, 0};
        // X key codes of the digit row: 1 is 10 .. 9 is 18, 0 is 19.
        PressKey({Qt::Key_0 + (*d - '0'), uint32_t(*d == '0' ? 19 : 9 + (*d - '0')), uint32_t(*d), text});
    }
}

uint32_t RGBOfCell(const TCustomColorCell* c)
{
    const TColor32 v = PickerValueToColor32(c->SelectColor(), 255);
    return uint32_t(v.r) << 16 | uint32_t(v.g) << 8 | v.b;
}

uint32_t RGBOfChar(const TFontTextEditor* e, int32_t i)
{
    const sBGRA c = e->textList()->Items(i)->FStyleData.color;
    return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
}

int CountColour(TDrawWindow* w, uint32_t rgb)
{
    int n = 0;
    for (uint32_t c : MergedRGB(w)) n += c == rgb;
    return n;
}

// A text edited at 48 points on a new document, the drawing colour black and the colour pane in
// RGB, the keyboard with the canvas.
void OpenTextBesideThePalette(GuiSession& s, TToolForm*& p, TDrawWindow*& w, TFontTextEditor*& e)
{
    AppProfile().FloatFormCount = 0;
    p = s.palette();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(WaitForPanes(*s.form), nullptr);
    p->setForegroundColor(0x000000u);
    p->ColorPane()->ColSpaceChange(cpRGB);
    w = s.newDocument(360, 160);
    ASSERT_NE(w, nullptr);
    e = OpenText(s, w, {30, 40});
    ASSERT_NE(e, nullptr);
    ASSERT_NE(w->fontWindow(), nullptr);
    w->fontWindow()->sizeMngr().setValue(48);
    TypeIntoCanvas(w);
}

// The colour pane's first field set to 200 and left by Return.
void ReturnInTheColourField(TToolForm* p)
{
    TColorPane& pane = *p->ColorPane();
    ShowDockView(p->ColorDockView());
    ClickThroughWindow(pane.EdtCol(0));
    ASSERT_TRUE(pane.EdtCol(0)->IsEditing());
    TypeDigits("200");
    PressKey({Qt::Key_Return, 36, 0xff0d, "\r"});
}

void ClickTheSampler(TToolForm* p)
{
    ShowDockView(p->ColorDockView());
    ClickThroughWindow(p->ColorPane()->Sampler(), QPoint(40, 70));
}

// The swatch of the row given picked with a click; its colour.
uint32_t PickSwatch(TToolForm* p, int32_t row)
{
    TSwatchListView* list = p->PresetWindows()->SwatchPane()->List();
    list->UpdateDisplayFirst(row, true);
    const TRect r = list->GetItemRect(row);
    ClickThroughWindow(list, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 - list->scrollPosition()));
    const TColor32 picked = list->GetItemColor(row);
    return uint32_t(picked.r) << 16 | uint32_t(picked.g) << 8 | picked.b;
}

// Whatever sets the drawing colour while a text is edited reaches the font window, and through it
// the text: the characters typed next take the colour (a selection takes it at once), on the
// canvas, in the saved picture and in the recording's render. The keyboard stays where the colour
// was set: digits typed into the colour pane go into its field, not into the text.
TEST(CanvasTextGui, TheDrawingColourSetWhileATextIsEditedColoursTheTextTypedNext)
{
    enum ESender { kFields, kSampler, kToolCellExchange, kColorCell, kSwatch, kSwatchToBackground };
    struct SCase {
        ESender sender;
        bool selected;  // the characters typed before are selected when the colour is set
        const char* name;
    };
    const SCase cases[] = {
        {kFields, false, "fields"},        {kFields, true, "fields_selection"},
        {kSampler, false, "sampler"},      {kToolCellExchange, false, "exchange"},
        {kColorCell, false, "color_cell"}, {kSwatch, true, "swatch_selection"},
        {kSwatchToBackground, false, "swatch_background"},
    };
    constexpr uint32_t kBack = 0x2060C0u, kDialog = 0x30A050u;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuiSession s;
        TToolForm* p = nullptr;
        TDrawWindow* w = nullptr;
        TFontTextEditor* e = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenTextBesideThePalette(s, p, w, e));
        p->setBackgroundColor(kBack);
        TColorPane& pane = *p->ColorPane();
        TFontWindow2* f = w->fontWindow();
        PressKey(kKeyL);
        PressKey(kKeyL);
        ASSERT_EQ(e->getText(), u"ll");
        if (c.selected) PressKey({Qt::Key_Home, 110, 0xff50, ""}, Qt::ShiftModifier);
        ASSERT_EQ(!e->getSelectText().empty(), c.selected);

        const uint32_t old = p->ForegroundColor();
        switch (c.sender) {
            case kFields:
                ASSERT_NO_FATAL_FAILURE(ReturnInTheColourField(p));
                break;
            case kSampler:
                ClickTheSampler(p);
                break;
            case kToolCellExchange: {
                TTwinColorCell* cell = p->ToolCell();
                ClickThroughWindow(cell, QPoint(cell->width() - 4, 4));
                break;
            }
            case kColorCell: {
                ShowDockView(p->ColorDockView());
                SetColorPickerExecutor([](TColorPickerValue& v) {
                    RGBToPickerValue({0x30 / 255.0f, 0xA0 / 255.0f, 0x50 / 255.0f}, v);
                    return true;
                });
                TTwinColorCell* cell = pane.ColorCell();
                KeyboardToWindowOf(cell);
                QTest::mouseDClick(cell->window()->windowHandle(), Qt::LeftButton, {},
                                   cell->mapTo(cell->window(), QPoint(6, 6)));
                QApplication::processEvents();
                SetColorPickerExecutor(nullptr);
                ASSERT_EQ(p->ForegroundColor(), kDialog);
                break;
            }
            case kSwatch:
            case kSwatchToBackground: {
                if (c.sender == kSwatchToBackground) {
                    TTwinColorCell* cell = p->ToolCell();
                    ClickThroughWindow(cell, QPoint(cell->width() - 6, cell->height() - 6));
                    ASSERT_EQ(cell->ActivePart(), tccBackgroundColor);
                }
                TSwatchPane* sw = p->PresetWindows()->SwatchPane();
                ShowDockView(sw);
                TSwatchListView* list = sw->List();
                EXPECT_TRUE(list->isEnabled());
                // The set itself is not saved or replaced while a text is edited.
                QMenu* menu = sw->PopupMenu();
                emit menu->aboutToShow();
                for (QAction* a : menu->actions()) {
                    if (a->text() == QString::fromUtf8("色見本を保存(&S)...")) {
                        EXPECT_FALSE(a->isEnabled());
                    }
                }
                const uint32_t rgb = PickSwatch(p, 5);
                ASSERT_NE(rgb, old);
                // The swatch goes to the part of the pair being set.
                EXPECT_EQ(c.sender == kSwatch ? p->ForegroundColor() : p->BackgroundColor(), rgb);
                break;
            }
        }
        ASSERT_EQ(w->textEditor(), e);
        const uint32_t now = p->ForegroundColor();
        if (c.sender == kFields) {
            EXPECT_EQ(now, 0xC80000u);
        } else if (c.sender == kToolCellExchange) {
            EXPECT_EQ(now, kBack);
        }
        if (c.sender == kSwatchToBackground) {
            EXPECT_EQ(now, old);
        } else {
            ASSERT_NE(now, old);
        }
        EXPECT_EQ(RGBOfCell(f->colorCell()), now);
        EXPECT_EQ(e->getText(), u"ll");
        const uint32_t before = c.selected ? now : old;
        EXPECT_EQ(RGBOfChar(e, 0), before);
        EXPECT_EQ(RGBOfChar(e, 1), before);

        TypeIntoCanvas(w);
        PressKey({Qt::Key_End, 115, 0xff57, ""});
        PressKey(kKeyL);
        PressKey(kKeyL);
        ASSERT_EQ(e->getText(), u"llll");
        EXPECT_EQ(RGBOfChar(e, 2), now);
        EXPECT_EQ(RGBOfChar(e, 3), now);
        ClickThroughWindow(f->okButton());
        ASSERT_EQ(w->textEditor(), nullptr);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_GT(CountColour(w, now), 20);
        EXPECT_EQ(CountColour(w, old) > 20, before == old);
        EXPECT_TRUE(ReplaysAsLive(s, w, c.name));
        EXPECT_TRUE(SavedPictureIsRendered(s, w, c.name));
        // The colours outlive the session in the settings.
        p->ToolCell()->setActivePart(tccForegroundColor);
        p->setForegroundColor(0x000000u);
        p->setBackgroundColor(0xFFFFFFu);
    }
}

}  // namespace

namespace {

// Whichever window has the keyboard after the colour is set in the palette (Return in a colour
// field, a click on the sampler, a swatch picked), the letters typed next go into the text, in
// the colour set; so in the saved picture and in the recording's render. A key with Ctrl stays a
// menu key.
TEST(CanvasTextGui, LettersTypedAfterAColourIsSetInThePaletteGoIntoTheText)
{
    enum ESender { kFieldReturn, kSampler, kSwatch };
    const std::pair<ESender, const char*> cases[] = {
        {kFieldReturn, "after_field"}, {kSampler, "after_sampler"}, {kSwatch, "after_swatch"}};
    for (const auto& [sender, name] : cases) {
        SCOPED_TRACE(name);
        GuiSession s;
        TInputContextDouble ime;
        TToolForm* p = nullptr;
        TDrawWindow* w = nullptr;
        TFontTextEditor* e = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenTextBesideThePalette(s, p, w, e));
        PressKey(kKeyL);
        ASSERT_EQ(e->getText(), u"l");

        switch (sender) {
            case kFieldReturn:
                ASSERT_NO_FATAL_FAILURE(ReturnInTheColourField(p));
                ASSERT_FALSE(p->ColorPane()->EdtCol(0)->IsEditing());
                break;
            case kSampler:
                ClickTheSampler(p);
                break;
            case kSwatch: {
                ShowDockView(p->PresetWindows()->SwatchPane());
                const uint32_t picked = PickSwatch(p, 5);
                EXPECT_EQ(p->ForegroundColor(), picked);
                break;
            }
        }
        const uint32_t now = p->ForegroundColor();
        ASSERT_NE(now, 0x000000u);
        ASSERT_NE(QGuiApplication::focusObject(), w->canvas());
        const QObject* keyboard = QGuiApplication::focusObject();
        PressKey({Qt::Key_A, 38, 'a', "a"});
        PressKey({Qt::Key_B, 56, 'b', "b"});
        PressKey({Qt::Key_BracketLeft, 34, '[', "["});
        ASSERT_EQ(e->getText(), u"lab[");
        EXPECT_EQ(RGBOfChar(e, 0), 0x000000u);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(RGBOfChar(e, i), now) << i;
        // Backspace and the arrows are the text's too.
        PressKey({Qt::Key_Backspace, 22, 0xff08, "\b"});
        EXPECT_EQ(e->getText(), u"lab");
        // What the input method composes goes there as well, and the keyboard stays where the
        // palette left it.
        ime.type(QStringLiteral("ka"));
        EXPECT_TRUE(e->isImeComposing());
        ime.confirm();
        ASSERT_EQ(e->getText(), u"labka");
        EXPECT_EQ(RGBOfChar(e, 4), now);
        EXPECT_EQ(QGuiApplication::focusObject(), keyboard);
        ClickThroughWindow(w->fontWindow()->okButton());
        ASSERT_EQ(w->textEditor(), nullptr);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_GT(CountColour(w, now), 20);
        EXPECT_TRUE(ReplaysAsLive(s, w, name));
        EXPECT_TRUE(SavedPictureIsRendered(s, w, name));
        p->setForegroundColor(0x000000u);
    }
}

}  // namespace
namespace {

// The text's box is the one-pixel rim of the area 8 paper pixels around the characters: its right
// and bottom sides on that area's last column and row, inverted in grey 200 over the white paper.
TEST(CanvasTextGui, TheTextsBoxIsTheRimOfItsArea)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(320, 200);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    TFontTextEditor* e = OpenText(s, w, {40, 100});
    ASSERT_NE(e, nullptr);
    w->fontWindow()->sizeMngr().setValue(36);
    QTest::keyClicks(w->canvas(), QStringLiteral("K"));
    ASSERT_TRUE(GuiSession::settle(w));
    const QImage shown = w->canvas()->grab().toImage();
    const sRect d = e->displayRect();
    const sFPos a = w->view().PaperPos2ViewPos({float(d.x0 - 8), float(d.y0 - 8)}, 0);
    const sFPos b = w->view().PaperPos2ViewPos({float(d.x1 + 8), float(d.y1 + 8)}, 0);
    const int x0 = int(a.x), y0 = int(a.y), x1 = int(b.x), y1 = int(b.y);
    const QRgb rim = 0x373737u;
    auto inverted = [&](int x, int y) { return (shown.pixel(x, y) & 0xFFFFFFu) == rim; };
    auto marked = [&](int y) {
        std::vector<int> xs;
        for (int x = x0 - 2; x <= x1 + 2; ++x)
            if (inverted(x, y)) xs.push_back(x);
        return xs;
    };
    std::vector<int> whole;
    for (int x = x0; x < x1; ++x) whole.push_back(x);
    EXPECT_EQ(marked(y0), whole);
    EXPECT_EQ(marked(y1 - 1), whole);
    EXPECT_EQ(marked(y0 + 2), (std::vector<int>{x0, x1 - 1}));
    EXPECT_EQ(marked(y1), std::vector<int>{});
    EXPECT_EQ(marked(y0 - 1), std::vector<int>{});
}

// The caret of a text being edited is on for two steps of the status timer and off for two, a
// blink of half a second each way.
TEST(CanvasTextGui, TheCaretTurnsEverySecondStepOfTheStatusTimer)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(320, 200);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    TFontTextEditor* e = OpenText(s, w, {40, 100});
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    sPos sp, ep;
    e->getCaretpos(sp, ep);
    const sFPos mid = w->view().PaperPos2ViewPos({float(sp.x), float(sp.y + ep.y) / 2.0f}, 0);
    auto shown = [&] {
        QApplication::processEvents();
        const QImage img = w->canvas()->grab().toImage();
        return (img.pixel(int(std::floor(mid.x)), int(std::floor(mid.y))) & 0xFFFFFFu) == 0x373737u;
    };
    std::string seen;
    seen += shown() ? '#' : '.';
    for (int tick = 0; tick < 8; ++tick) {
        w->Timer1Timer();
        seen += shown() ? '#' : '.';
    }
    EXPECT_EQ(seen, "##..##..#");
}

// The composition's clause marks under a line stand 2 pixels tall on the screen at 100 % and
// at 50 % alike: the clause being converted inverted in white, the other in grey 0x44.
TEST(CanvasTextGui, TheClauseMarksAreTwoPixelsTallAtEveryZoom)
{
    for (const int32_t scale : {36000, 18000}) {
        SCOPED_TRACE(scale);
        GuiSession s;
        TDrawWindow* w = s.newDocument(320, 200);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(GuiSession::settle(w));
        w->ChangeZoom(scale, false);
        ASSERT_TRUE(GuiSession::settle(w));
        TFontTextEditor* e = OpenText(s, w, {40, 100});
        ASSERT_NE(e, nullptr);
        w->fontWindow()->sizeMngr().setValue(48);
        QInputMethodEvent converted =
            Composition(QString::fromUtf8("日本語"), {Clause(0, 2, true), Clause(2, 1, false)});
        QApplication::sendEvent(w->canvas(), &converted);
        ASSERT_TRUE(GuiSession::settle(w));
        std::vector<SImeClause> clauses;
        e->getImeClauseLine(clauses);
        ASSERT_EQ(clauses.size(), 2u);
        const QImage shown = w->canvas()->grab().toImage();
        for (size_t k = 0; k < clauses.size(); ++k) {
            const sRect r = clauses[k].rect;
            const sFPos a = w->view().PaperPos2ViewPos({float(r.x0 + r.x1) / 2.0f, float(r.y0)}, 0);
            const int x = int(std::floor(a.x)), y = int(std::floor(a.y));
            const QRgb mark = k == 0 ? 0x000000u : 0xBBBBBBu;  // white paper inverted
            std::vector<int> rows;
            for (int j = y - 3; j <= y + 4; ++j)
                if ((shown.pixel(x, j) & 0xFFFFFFu) == mark) rows.push_back(j);
            EXPECT_EQ(rows, (std::vector<int>{y, y + 1})) << "clause " << k;
        }
        QInputMethodEvent drop(QString(), {});
        QApplication::sendEvent(w->canvas(), &drop);
    }
}

}  // namespace
