// The text edited on the canvas and the clipboard: Ctrl+A, Ctrl+C, Ctrl+V and Ctrl+X act on its
// characters, the Edit and Selection menus offer what its editor can do, text put on the clipboard
// by another program types in, and the session's recording renders to the picture shown.
#include <gtest/gtest.h>

#include <QAction>

#include <cmath>

#include "aids/text_editor.h"
#include "aids/ui/font_window.h"
#include "document/clipboard_exchange.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "platform/clipboard.h"
#include "tests/shell/replay_check.h"

namespace {

// The ids of the clipboard and selection entries of the menus.
enum : int32_t { kCut = 50, kCopy = 51, kPaste = 53, kRecStop = 58, kSelAll = 128, kSelCancel = 129 };

QPoint ViewOf(TDrawWindow* w, sPos p)
{
    const sFPos v = w->view().PaperPos2ViewPos(PointToFPos(p), 0);
    return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
}

bool Enabled(GuiSession& s, int32_t id)
{
    s.form->updateActions();
    return s.form->action(id)->isEnabled();
}

void Key(TDrawWindow* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier)
{
    QTest::keyClick(w->canvas(), k, m);
    // The click's release of Ctrl still reports Ctrl held; the keys read as up again after it.
    if (m != Qt::NoModifier) QTest::keyRelease(w->canvas(), Qt::Key_Control, Qt::NoModifier);
}

TEST(CanvasTextClipboard, KeysAndMenusMoveTheEditedText)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(480, 320);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    TPaper& p = *w->document();
    ASSERT_TRUE(Enabled(s, kRecStop));
    s.form->toolSelection().setToolMode(tdFillText);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, ViewOf(w, {40, 120}));
    TFontTextEditor* e = w->textEditor();
    ASSERT_NE(e, nullptr);
    w->fontWindow()->sizeMngr().setValue(40);
    platform::ClipboardClear();
    QTest::keyClicks(w->canvas(), QStringLiteral("Kes"));
    ASSERT_EQ(e->getText(), u"Kes");

    // Nothing selected: cut, copy and deselect wait for characters; select all is there, and
    // paste waits for text on the clipboard.
    EXPECT_FALSE(Enabled(s, kCut));
    EXPECT_FALSE(Enabled(s, kCopy));
    EXPECT_FALSE(Enabled(s, kSelCancel));
    EXPECT_TRUE(Enabled(s, kSelAll));
    EXPECT_FALSE(Enabled(s, kPaste));
    // The rest of the Edit menu waits for the text to be kept or dropped.
    EXPECT_FALSE(Enabled(s, kRecStop));

    // Ctrl+A selects the characters, not the picture; Ctrl+C copies them as text.
    Key(w, Qt::Key_A);
    EXPECT_EQ(e->getSelectText(), u"Kes");
    EXPECT_FALSE(p.hasActiveMaskImage());
    EXPECT_TRUE(Enabled(s, kCut));
    EXPECT_TRUE(Enabled(s, kCopy));
    EXPECT_TRUE(Enabled(s, kSelCancel));
    Key(w, Qt::Key_C);
    EXPECT_EQ(GetClipboardText(), "Kes");
    EXPECT_EQ(e->getText(), u"Kes");
    // Deselect from the menu, then paste twice at the end of the text.
    s.form->execute(kSelCancel);
    EXPECT_EQ(e->getSelectCount(), 0);
    Key(w, Qt::Key_End, Qt::NoModifier);
    EXPECT_TRUE(Enabled(s, kPaste));
    Key(w, Qt::Key_V);
    Key(w, Qt::Key_V);
    EXPECT_EQ(e->getText(), u"KesKesKes");

    // Text another program put on the clipboard types in at the caret, lines and all; the
    // editor's lines go back out with the line ends of other programs.
    ASSERT_TRUE(SetClipboardText("trova\nA"));
    Key(w, Qt::Key_V);
    EXPECT_EQ(e->getText(), u"KesKesKestrova\r\nA");
    // Ctrl+X takes the selection out and onto the clipboard; the editor undoes it.
    Key(w, Qt::Key_A);
    Key(w, Qt::Key_X);
    EXPECT_EQ(e->getText(), u"");
    EXPECT_EQ(GetClipboardText(), "KesKesKestrova\nA");
    s.form->execute(cmdEditUndo);
    EXPECT_EQ(e->getText(), u"KesKesKestrova\r\nA");
    // Pasted back, the text is the editor's own copy again, lines and styles: its characters keep
    // their size where typed ones would take the font window's new one.
    e->selectClear();
    w->fontWindow()->sizeMngr().setValue(60);
    Key(w, Qt::Key_A);
    Key(w, Qt::Key_V);
    EXPECT_EQ(e->getText(), u"KesKesKestrova\r\nA");
    EXPECT_EQ(e->textList()->Items(0)->FFontData->FFont->size, 40);
    // Copy with nothing selected leaves the clipboard as it was.
    ASSERT_TRUE(SetClipboardText("other"));
    e->selectClear();
    EXPECT_TRUE(w->copyTextToClipboard());
    EXPECT_EQ(GetClipboardText(), "other");

    // Kept as typed, the text is in the picture and in the recording.
    ASSERT_TRUE(w->endTextEdit(true));
    EXPECT_EQ(w->textEditor(), nullptr);
    EXPECT_TRUE(Enabled(s, kRecStop));
    EXPECT_TRUE(ReplaysAsLive(s, w, "pasted_text"));
}

}  // namespace
