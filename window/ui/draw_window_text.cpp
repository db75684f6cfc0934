// Text on the canvas: the text tools open the in-canvas editor at a click, the canvas hands it
// keys (as the shortcut table's virtual keys), characters and the input method's composition, the
// font window sits beside it, and the caret, the selected characters, the composition's clauses
// and the text's box are drawn into the composition buffer; ending the edit writes the text into
// its layer as one recorded, undoable document event.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>
#include <QRegion>
#include <QScreen>
#include <QTextCharFormat>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "aids/text_fonts.h"
#include "aids/ui/font_window.h"
#include "base/profile.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper_text.h"
#include "palette/tool_form_model.h"
#include "platform/virtual_keys.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/canvas_cursors.h"
#include "window/ui/draw_window.h"

using namespace platform;

namespace {

// The caret, the selection and the text box are inverted against the picture in grey 200.
constexpr QRgb kTextOverlayXor = 0xC8C8C8;
// The text's box is drawn this far outside the characters.
constexpr int32_t kTextBoxMargin = 8;

// The pixels of the area a polygon encloses that touch a pixel outside it on a side.
QRegion InnerRim(const QPolygonF& q)
{
    const QRegion area(q.toPolygon(), Qt::WindingFill);
    const QRegion inner =
        area & area.translated(1, 0) & area.translated(-1, 0) & area.translated(0, 1) & area.translated(0, -1);
    return area - inner;
}

// The document's view of the editor: it reads the text, its origin and box at the commit.
class TCanvasTextEditor final : public ICustomTextEditor {
public:
    TCanvasTextEditor(const sPos& dstPos, const sBox& box, const TFontList* list, bool targetMask, bool makeTextLayer)
        : editor(InstalledFonts(), dstPos, box, list, targetMask, makeTextLayer)
    {
    }
    sPos dstPos() const override { return editor.dstpos(); }
    sBox renderBox() const override { return editor.renderBox(); }
    const TFontList* textList() const override { return editor.textList(); }
    void setUndoMask(const CMaskData&) override {}

    TFontTextEditor editor;
};

QImage WrapBuffer(TMTC& img)
{
    return QImage(reinterpret_cast<uchar*>(img.pixelAt(0, 0)), img.Width(), img.Height(), img.Width() * 4,
                  QImage::Format_RGB32);
}

bool IsTextKeyHandledWhole(uint16_t vk)
{
    return (vk >= vkEnd && vk <= vkDown) || vk == vkDelete || vk == vkReturn;
}

}  // namespace

// While a composition is pending, what takes the keyboard from where it is composed (the canvas,
// or the font window standing in for it) drops it first: another window taking the activation, a
// press on another window, or a press in the canvas's own window that moves the focus away from
// the canvas. On the way the toolkit hands the input method's pending composition over as committed
// (it does so whenever the focus leaves a widget that takes the input method), and only what the
// person committed belongs in the text. The activation and a press on another window reach the
// window system's window before the toolkit moves the focus; a press in the canvas's window (on
// another document, say) moves it on the way to the widget pressed, so what the toolkit hands over
// during that press is dropped. What leaves the keyboard with the text keeps the composition,
// whichever of the two held it: a press on the canvas's scroll bars, on its document window's own
// title bar or frame, or on what takes no keyboard (the empty space around the documents, the
// status bar), and the keyboard going from the font window to the canvas, as a window manager
// moves it for such a press. The font window hands nothing over when it loses the keyboard, so
// while it holds the keyboard a press decides nothing: where the keyboard went is looked at once
// it is there, and a window manager may leave it there. The keyboard going the other way, from
// the canvas to the font window (pressed, or moved aside by its title bar), keeps the composition
// too: the toolkit is kept from handing it over until it is known where the keyboard went, and in
// the font window it goes on until the person commits it or the edit ends. A window manager holds
// the keyboard while it moves the font window by its title bar, and the input method forgets its
// composition when the keyboard leaves the program: the text keeps it as converted so far.
class TCompositionWatch final : public QObject {
public:
    TCompositionWatch(TDrawWindow& w, QWidget* canvas) : QObject(&w), m_w(w), m_canvas(canvas) {}

    void watch(bool on)
    {
        m_leaving = false;
        if (on)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
    // A press in the canvas's window is on its way to the widget pressed.
    bool pressing() const { return m_pressing; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!m_canvas) return false;
        QWidget* standIn = m_w.fontWindow();
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TabletPress: {
                const auto* win = qobject_cast<QWindow*>(o);
                if (!win) {
                    // The press reaches the widget pressed once the toolkit has given the focus
                    // the press gives: what the input method commits from here on is the person's.
                    m_pressing = false;
                    break;
                }
                QObject* focus = QGuiApplication::focusObject();
                // The font window hands nothing over: where the keyboard goes from it decides. A
                // press on it takes the keyboard there at most, where the typing goes on.
                if (standIn && (focus == standIn || win == standIn->windowHandle())) break;
                QWidget* top = m_canvas->window();
                if (win != top->windowHandle() || focus != m_canvas) {
                    m_w.dropComposition();
                } else if (!keepsKeyboardWithCanvas(*top, static_cast<QSinglePointEvent*>(e)->position())) {
                    m_pressing = true;
                    // A press no widget takes (a modal window shuts this one) ends here.
                    QTimer::singleShot(0, this, [this] { m_pressing = false; });
                }
                break;
            }
            case QEvent::FocusAboutToChange:
                // Sent to the window that is losing the keyboard, which is the one composing.
                if (qobject_cast<QWindow*>(o) && o == QGuiApplication::focusWindow() &&
                    (!standIn || o != standIn->windowHandle())) {
                    if (!standIn) {
                        m_w.dropComposition();
                        break;
                    }
                    // The keyboard may be going to the font window, where the composition goes
                    // on: the toolkit is kept from handing it over as committed until it is
                    // known where the keyboard went.
                    m_leaving = true;
                    return true;
                }
                break;
            case QEvent::FocusIn:
                // The first window to hear of the keyboard is the one it went to.
                if (m_leaving && qobject_cast<QWindow*>(o)) settleLeaving();
                break;
            case QEvent::FocusOut:
                // No window took the keyboard from the canvas: it left the program.
                if (m_leaving && o == m_canvas) settleLeaving();
                if (o == m_canvas) takeInputMethodBack();
                if (o == standIn && QApplication::focusWidget() != m_canvas && !QGuiApplication::focusWindow()) {
                    // The keyboard left the program: a window manager holds it while it moves the
                    // font window by its title bar. The input method forgets its composition when
                    // the keyboard leaves it, so the text keeps it as far as it was converted.
                    m_w.commitComposition();
                    break;
                }
                // Also when the input method handed nothing over on the way; the focus has moved.
                if ((o == m_canvas && !keyboardWithStandIn()) || (o == standIn && QApplication::focusWidget() != m_canvas))
                    m_w.dropComposition();
                break;
            default: break;
        }
        return false;
    }

private:
    bool keyboardWithStandIn() const
    {
        const QWidget* standIn = m_w.fontWindow();
        return standIn && QGuiApplication::focusWindow() == standIn->windowHandle();
    }
    void settleLeaving()
    {
        m_leaving = false;
        if (!keyboardWithStandIn()) {
            m_w.dropComposition();
            return;
        }
        // The window itself takes the keys, through the input method, for the text; one of its
        // fields would take them as its own. Its window is not the active one yet, so this only
        // chooses where the keyboard lands.
        m_w.fontWindow()->setFocus(Qt::OtherFocusReason);
        // The toolkit hands a composition over as committed when the window of a widget that takes
        // the input method stops being the active one, which happens next. The canvas takes it
        // again once it has let go of the keyboard.
        if (m_canvas && m_canvas->testAttribute(Qt::WA_InputMethodEnabled)) {
            m_canvas->setAttribute(Qt::WA_InputMethodEnabled, false);
            m_lent = true;
            QTimer::singleShot(0, this, [this] { takeInputMethodBack(); });
        }
    }
    void takeInputMethodBack()
    {
        if (!m_lent) return;
        m_lent = false;
        // Still editing: an edit that ended in between left the canvas without the input method.
        if (m_canvas && m_w.textEditor()) m_canvas->setAttribute(Qt::WA_InputMethodEnabled, true);
    }
    // The widget pressed leaves the keyboard with the canvas: the canvas, or a scroll bar or the
    // window's title bar and frame, which hand the focus to it.
    bool keepsKeyboardWithCanvas(QWidget& top, QPointF pos) const
    {
        QWidget* hit = top.childAt(pos.toPoint());
        return hit && (hit == m_canvas || m_canvas->isAncestorOf(hit) || hit->focusProxy() == m_canvas);
    }

    TDrawWindow& m_w;
    QPointer<QWidget> m_canvas;
    bool m_pressing = false;
    // The keyboard is leaving the canvas's window, for a window not known yet.
    bool m_leaving = false;
    // The canvas is without the input method until it has let go of the keyboard.
    bool m_lent = false;
};

// ---- state ----

TFontTextEditor* TDrawWindow::textEditor() const
{
    auto* e = paper && paper->hasCustomTextEditor() ? dynamic_cast<TCanvasTextEditor*>(paper->customTextEditor())
                                                    : nullptr;
    return e ? &e->editor : nullptr;
}

TFontTextEditor* TDrawWindow::fontEditor() { return textEditor(); }

void TDrawWindow::fontRedraw() { redrawText(); }

void TDrawWindow::fontEndEdit(bool complete) { endTextEdit(complete); }

void TDrawWindow::fontDirectionChanged(bool)
{
    closeImeWindow();
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->update(Qt::ImFont | Qt::ImCursorRectangle);
}

QWidget* TDrawWindow::fontTypingWidget() { return m_canvas; }

sPos TDrawWindow::paperPointOf(sPos view) const
{
    const sFPos p = m_view.ViewPos2PaperPos(PointToFPos(view), 0);
    return {int32_t(std::floor(p.x)), int32_t(std::floor(p.y))};
}

// ---- the handlers ----

void TDrawWindow::buildTextProcs()
{
    SEventProcs& p = m_dispatch.table[tsgText];
    p.onLDown = [this](const SShiftState& s, sPos pos) { textLDown(s, pos); };
    p.onLHold = [this](const SShiftState& s, sPos pos) { textLHold(s, pos); };
    p.onLUp = [this](const SShiftState&, sPos) { textLUp(); };
    p.onLDblClk = [this](const SShiftState&, sPos pos) { textLDblClk(pos); };
    p.onMouseMove = [this](const SShiftState&, sPos pos) { textMouseMove(pos); };
}

bool TDrawWindow::findTextLayerAt(int32_t& idx, const sPos& p) const
{
    const CLayerMngr& m = *paper->__getLayerMngr();
    for (int32_t i = m.getLayerCount() - 1; i >= 0; --i) {
        const CLayerData* ld = m.getLayer(i);
        if (!ld || !ld->isTextLayer() || !ld->Visible() || !m.isParentLayersetVisible(i)) continue;
        if (BoxContainsPoint(ld->textBox(), p)) {
            idx = i;
            return true;
        }
    }
    return false;
}

void TDrawWindow::textLDown(const SShiftState& shift, sPos pos)
{
    if (!paper) return;
    const sPos p = paperPointOf(pos);
    m_textFirst = m_textLast = p;
    m_dispatch.drawState.add(stLBtn);
    const TTextShiftState ts = TTextShiftState((shift.shift ? tssShift : 0) | (shift.ctrl ? tssCtrl : 0) |
                                               (shift.alt ? tssAlt : 0));
    if (TFontTextEditor* e = textEditor()) {
        e->mouseDown(ts, p);
        SFontWinInfo info;
        const sRect& r = e->displayRect();
        if (FDlgFont && FDlgFont->isVisible() && e->textList()->Count() > 0 && p.x >= r.x0 && p.x < r.x1 &&
            p.y >= r.y0 && p.y < r.y1 && e->getFontWinInfo(info))
            FDlgFont->setFonwWinInfo(info);
        m_caretShown = true;
        m_canvas->update();
        return;
    }
    if (!canAcceptEditCmd(false, false, true)) return;
    FOldLayerIdx = paper->ActiveLayer();
    const bool selectText = toolSubMode() == tskSelectText;
    bool opened = false;
    m_textDrawn = {0, 0, 0, 0};
    m_textUnmerged = {0, 0, 0, 0};
    {
        std::lock_guard lk(m_docMutex);
        int32_t idx = -1;
        if (selectText) {
            auto ed = std::make_unique<TCanvasTextEditor>(p, sBox{0, 0, 0, 0}, nullptr, true, false);
            opened = paper->createCustomTextEditor(std::move(ed), sBox{0, 0, 0, 0}, true);
        } else if (findTextLayerAt(idx, p)) {
            paper->EventLayerActive(&paper->getActiveFlow(), idx);
            const CLayerData& ld = *paper->getLayerData(idx);
            auto ed = std::make_unique<TCanvasTextEditor>(ld.textDstPos(), ld.textBox(), ld.textList(), false, false);
            ed->editor.mouseDown(ts, p);
            opened = paper->createCustomTextEditor(std::move(ed), ld.textBox(), false);
        } else if (paper->CanLayerAdd(-1)) {
            // The new layer has no step of its own: the text's commit records it, or the end of an
            // empty edit takes it away.
            const std::string caption = "テキスト";
            if (paper->eventLayerAddEx(paper->getActiveFlow(), insertionIndex(), paper->PaperSize().x,
                                       paper->PaperSize().y, LM_STD, 255, 0x00FFFFFFu, &caption, true, false)) {
                paper->getActiveLayerData()->SetLayerType(ltText);
                auto ed = std::make_unique<TCanvasTextEditor>(p, sBox{0, 0, 0, 0}, nullptr, false, true);
                opened = paper->createCustomTextEditor(std::move(ed), sBox{0, 0, 0, 0}, false);
            }
        }
    }
    if (!opened) return;
    openFontWindow(pos);
    m_canvas->setAttribute(Qt::WA_InputMethodEnabled, true);
    m_canvas->setFocus();
    m_caretShown = true;
    m_caretInterval = 0;
    m_shell.layersChanged();
    if (selectText) {
        UpdatePaperView(nullptr, true);
        StartMergeThread(SizeToRect(paper->PaperSize()), true);
    }
    m_canvas->update();
}

void TDrawWindow::openFontWindow(sPos pos)
{
    TFontTextEditor* e = textEditor();
    if (!e) return;
    if (!FDlgFont) FDlgFont = new TFontWindow2(this);
    FDlgFont->setDrawWindow(this);
    if (e->textList()->Count() == 0) {
        FDlgFont->setColor(m_shell.tool().foreground());
        FDlgFont->initParam();
    } else {
        SFontWinInfo info;
        if (e->getFontWinInfo(info)) FDlgFont->setFonwWinInfo(info);
    }
    FDlgFont->setDstPos(paperPointOf(pos));
    if (!FDlgFont->isVisible()) {
        // Inside the document window's top right corner when the profile holds no place for it,
        // and wholly on the screen either way: a window reaching the screen's edge, or a place
        // saved on a screen that has gone, would leave its fields out of reach. It keeps the size
        // it was made with.
        if (AppProfile().fontDlgPosX <= 0 || AppProfile().fontDlgPosY <= 0)
            FDlgFont->move(mapToGlobal(QPoint(width() - FDlgFont->width() - 24, 40)));
        FDlgFont->show();
        if (const QScreen* s = screen()) {
            // Shown first, so that the size counts the frame and what the layout settled on.
            const QRect avail = s->availableGeometry();
            const QRect frame = FDlgFont->frameGeometry();
            QPoint at = frame.topLeft();
            at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - frame.width())));
            at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - frame.height())));
            if (at != frame.topLeft()) FDlgFont->move(at);
        }
    }
}

void TDrawWindow::textLHold(const SShiftState& shift, sPos pos)
{
    TFontTextEditor* e = textEditor();
    if (!e) return;
    const sPos p = paperPointOf(pos);
    if (p.x == m_textLast.x && p.y == m_textLast.y) return;
    if (!isInsideTextBox(m_textFirst)) {
        // Dragged from outside the characters: the text moves.
        e->textMove({p.x - m_textLast.x, p.y - m_textLast.y});
        redrawText();
    } else {
        const TTextShiftState ts = TTextShiftState(shift.shift ? tssShift : 0);
        if (e->mouseHold(ts, p) && FDlgFont && FDlgFont->isVisible()) {
            SFontWinInfo info;
            if (e->getFontWinInfo(info)) FDlgFont->setFonwWinInfo(info);
        }
    }
    m_textLast = p;
    m_canvas->update();
}

void TDrawWindow::textLUp()
{
    m_dispatch.drawState.remove(stLBtn);
    TFontTextEditor* e = textEditor();
    if (!e) return;
    e->mouseUp();
    m_canvas->update();
    sRect merge = m_textUnmerged;
    m_textUnmerged = {0, 0, 0, 0};
    if (CLayerData* ld = paper->getActiveLayerData()) RectUnite(merge, BoxToRect(ld->textBox()));
    StartMergeThread(merge, false);
}

void TDrawWindow::textLDblClk(sPos pos)
{
    TFontTextEditor* e = textEditor();
    if (!e) return;
    const sPos p = paperPointOf(pos);
    const CLayerData* ld = paper->getActiveLayerData();
    if (ld && ld->Visible() && BoxContainsPoint(e->renderBox(), p)) {
        e->mouseDblClick();
        m_canvas->update();
    }
}

bool TDrawWindow::isInsideTextBox(const sPos& p)
{
    TFontTextEditor* e = textEditor();
    if (!e) return false;
    const sRect& r = e->displayRect();
    return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

void TDrawWindow::textMouseMove(sPos pos)
{
    if (!textEditor()) return;
    setCanvasCursor(isInsideTextBox(paperPointOf(pos)) ? kCursorText : kCursorMove);
}

// ---- writing the text into its layer ----

bool TDrawWindow::doFontDraw2(int32_t layer, TFontList* list, const sPos& pos, const sBox& box, bool makeTextLayer,
                              bool undo)
{
    bool drawn;
    {
        std::lock_guard lk(m_docMutex);
        // The editor's box is the text's box before the edit (none for a new text): what the
        // last drawing of this edit put outside it is cleared too, or characters drawn before
        // would darken under each keystroke and deleted ones stay.
        sBox clear = box;
        if (!undo && m_textDrawn.x1 > m_textDrawn.x0 && m_textDrawn.y1 > m_textDrawn.y0) {
            sRect r = m_textDrawn;
            if (box.w > 0 && box.h > 0) RectUnion(r, BoxToRect(box));
            clear = RectToBox(r);
        }
        drawn = paper->eventDrawText(layer, list, pos, clear, undo, makeTextLayer, false);
        if (drawn && !undo) m_textDrawn = paper->LastTextBounds();
    }
    if (!drawn) return false;
    UpdatePaperView(nullptr, true);
    m_canvas->update();
    // Under a held button the merge waits for the release, which merges every place the text
    // passed through on the way: a text dragged in jumps leaves none of its drawings behind.
    if (!m_dispatch.drawState.has(stLBtn))
        StartMergeThread(paper->LastUpdateRect(), true);
    else
        RectUnite(m_textUnmerged, paper->LastUpdateRect());
    m_shell.layersChanged();
    return true;
}

void TDrawWindow::redrawText()
{
    TFontTextEditor* e = textEditor();
    if (!e) return;
    doFontDraw2(paper->ActiveLayer(), e->textList(), e->dstpos(), e->renderBox(), e->isMakeTextLayer(), false);
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->update(Qt::ImCursorRectangle);
}

bool TDrawWindow::endTextEdit(bool isComplete)
{
    TFontTextEditor* e = textEditor();
    if (!paper || !e) return false;
    const bool mask = e->textList()->FMask;
    closeImeWindow();
    const bool hadText = e->textListOrg() != nullptr;
    // What the edit showed in the merged levels, the navigator's too: a text selection's tint over
    // the whole picture, the characters typed where they were drawn. The last drawing counts as it
    // was drawn: a composition the end drops leaves the text without being drawn away, and where
    // the view does not reach nothing else composes its place again.
    sRect shown = BoxToRect(e->renderBox());
    RectUnite(shown, e->displayRect());
    RectUnite(shown, m_textUnmerged);
    if (const CLayerData* ld = paper->getActiveLayerData()) {
        sRect drawn = m_textDrawn;
        RectOffset(drawn, -ld->viewPos.x, -ld->viewPos.y);
        RectUnite(shown, drawn);
    }
    m_textUnmerged = {0, 0, 0, 0};
    if (mask) shown = SizeToRect(paper->PaperSize());
    bool written = false;
    bool stays = false;
    {
        std::lock_guard lk(m_docMutex);
        if (isComplete) {
            if (e->textList()->Count() > 0) {
                written = paper->eventDrawText(paper->ActiveLayer(), e->textList(), e->dstpos(), e->renderBox(), true,
                                               e->isMakeTextLayer(), false);
                if (written && !mask) paper->copyToTextLayer();
                if (written) setModified(true);
            }
        } else if (hadText) {
            e->cancel();
            written = paper->eventDrawText(paper->ActiveLayer(), e->textList(), e->dstpos(), e->renderBox(), false,
                                           false, false);
            paper->getActiveFlow().SetFlow(paper->ActiveLayer(), false);
        }
        if (!written && !mask) {
            // Nothing went into the new layer: it goes again, and the layer active before returns.
            if (canAcceptEditCmd(false, false, true) && paper->CanLayerDelete()) {
                if (paper->doLayerDelete(paper->getActiveFlow(), paper->ActiveLayer(), hadText)) {
                    paper->EventLayerActive(&paper->getActiveFlow(),
                                            std::clamp(FOldLayerIdx, 0, paper->getLayerCount() - 1));
                } else {
                    paper->destroyCustomTextEditor(isComplete);
                }
            } else {
                // The layer may not go: the edit stays open, and so does its font window, through
                // which keys still reach it.
                stays = true;
            }
        }
        if (!stays && paper->hasCustomTextEditor()) paper->destroyCustomTextEditor(isComplete);
    }
    UpdatePaperView(nullptr, true);
    // Composed again whether or not anything was written: a dropped edit leaves nothing it showed.
    if (written) RectUnite(shown, paper->LastUpdateRect());
    shown = {std::max(shown.x0, 0), std::max(shown.y0, 0), std::min(shown.x1, paper->PaperSize().x),
             std::min(shown.y1, paper->PaperSize().y)};
    if (!stays && !RectIsEmpty(shown))
        StartMergeThread(shown, true);
    else if (written)
        StartMergeThread(paper->LastUpdateRect(), true);
    m_shell.layersChanged();
    updateControls(nullptr);
    m_canvas->update();
    if (stays) return false;
    m_canvas->setAttribute(Qt::WA_InputMethodEnabled, false);
    if (FDlgFont) {
        FDlgFont->setDrawWindow(nullptr);
        FDlgFont->close();
        FDlgFont->deleteLater();
        FDlgFont = nullptr;
    }
    // A palette window with the keyboard composed for the text; from now on it answers for itself.
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->update(Qt::ImEnabled);
    return written;
}

bool TDrawWindow::textUndo()
{
    TFontTextEditor* e = textEditor();
    if (!e || e->getUndoCount() == 0) return false;
    e->undo();
    redrawText();
    if (FDlgFont && FDlgFont->isVisible()) {
        SFontWinInfo info;
        if (e->getFontWinInfo(info)) FDlgFont->setFonwWinInfo(info);
    }
    return true;
}

bool TDrawWindow::textRedo()
{
    TFontTextEditor* e = textEditor();
    if (!e || e->getRedoCount() == 0) return false;
    e->redo();
    redrawText();
    if (FDlgFont && FDlgFont->isVisible()) {
        SFontWinInfo info;
        if (e->getFontWinInfo(info)) FDlgFont->setFonwWinInfo(info);
    }
    return true;
}

void TDrawWindow::closeImeWindow()
{
    TFontTextEditor* e = textEditor();
    if (m_composing && e) {
        e->inputIME(u"");
        e->endIME();
    }
    m_composing = false;
    m_preedit.clear();
    watchComposition();
    // The input method forgets it too, or it would hand it over when the focus moves.
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
}

void TDrawWindow::commitComposition()
{
    TFontTextEditor* e = textEditor();
    if (!m_composing || !e) return;
    // As the input method's own commit of what it shows would go in.
    const std::u16string shown = m_preedit;
    e->inputIME(shown);
    e->endIME(int32_t(shown.size()));
    m_composing = false;
    m_preedit.clear();
    watchComposition();
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
    redrawText();
    m_canvas->update();
}

void TDrawWindow::dropComposition()
{
    if (!m_composing) return;
    closeImeWindow();
    redrawText();
    m_canvas->update();
}

void TDrawWindow::watchComposition()
{
    if (!m_compositionWatch) {
        if (!m_composing) return;
        m_compositionWatch = new TCompositionWatch(*this, m_canvas);
    }
    m_compositionWatch->watch(m_composing);
}

// ---- keys and the input method ----

bool TDrawWindow::textKeyPress(const QKeyEvent& k)
{
    TFontTextEditor* e = textEditor();
    if (!e) return false;
    const uint16_t vk = VirtualKeyFromQt(k.key(), k.modifiers() & Qt::KeypadModifier);
    const bool shift = k.modifiers() & Qt::ShiftModifier, ctrl = k.modifiers() & Qt::ControlModifier,
               alt = k.modifiers() & Qt::AltModifier;
    if (vk == vkEscape) {
        endTextEdit(false);
        return true;
    }
    if (vk != 0) e->keyboardAccelarator(vk, shift, ctrl, alt);
    switch (vk) {
        case vkDelete: redrawText(); break;
        case vkReturn:
            e->keyPress(13);
            redrawText();
            break;
        case vkLeft:
        case vkUp:
        case vkRight:
        case vkDown:
            if (FDlgFont && FDlgFont->isVisible() && e->textList()->Count() > 0) {
                SFontWinInfo info;
                if (e->getFontWinInfo(info)) FDlgFont->setFonwWinInfo(info);
            }
            break;
        default: break;
    }
    m_caretShown = true;
    if (vk != 0 && IsTextKeyHandledWhole(vk)) {
        m_canvas->update();
        return true;
    }
    // The characters the key typed, whatever the alphabet: a letter typed on a Cyrillic or Greek
    // layout arrives only here. What an input method composes never does: a key it takes reaches no
    // widget, and its text comes as its own event, so nothing is typed twice. Ctrl with a key types
    // nothing (with Alt too it is the key's own character).
    const QString text = ctrl && !alt ? QString() : k.text();
    // The toolkit names a key by the character it types when the key has no name of its own (a
    // Cyrillic, Greek or accented letter), and no key code then tells the editor that the key
    // types: the character it carries does. Control characters (Tab, Escape) type nothing.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() != QChar::Other_Control; }))
        e->addInputAble();
    bool typed = false;
    for (QChar c : text) {
        e->keyPress(c.unicode());
        typed = true;
    }
    if (typed) redrawText();
    m_canvas->update();
    return true;
}

bool TDrawWindow::textKeyRelease(const QKeyEvent& k)
{
    TFontTextEditor* e = textEditor();
    if (!e) return false;
    e->keyUp(VirtualKeyFromQt(k.key(), k.modifiers() & Qt::KeypadModifier));
    return true;
}

namespace {

// The clauses of a composition as the input method marks them: a clause starts at every text
// format range, and the range with a background of its own is the one being converted.
void ImeClauses(const QInputMethodEvent& ev, int32_t len, std::vector<uint8_t>& attr, std::vector<uint32_t>& clause)
{
    attr.assign(size_t(std::max(len, 0)), kImeAttrInput);
    clause.clear();
    std::vector<std::pair<int, bool>> starts;
    for (const QInputMethodEvent::Attribute& a : ev.attributes()) {
        if (a.type != QInputMethodEvent::TextFormat || a.length <= 0) continue;
        const QTextCharFormat f = qvariant_cast<QTextFormat>(a.value).toCharFormat();
        starts.emplace_back(a.start, f.background().style() != Qt::NoBrush);
        const uint8_t v = f.background().style() != Qt::NoBrush ? kImeAttrTargetConverted : kImeAttrConverted;
        for (int i = std::max(a.start, 0); i < std::min(a.start + a.length, len); ++i) attr[size_t(i)] = v;
    }
    std::sort(starts.begin(), starts.end());
    for (const auto& s : starts) clause.push_back(uint32_t(std::max(s.first, 0)));
    clause.push_back(uint32_t(std::max(len, 0)));
}

}  // namespace

bool TDrawWindow::textInputMethod(QInputMethodEvent& ev)
{
    TFontTextEditor* e = textEditor();
    if (!e) return false;
    if (m_composing && m_compositionWatch && m_compositionWatch->pressing() && !ev.commitString().isEmpty()) {
        // The toolkit hands the composition over because a press takes the focus from the canvas.
        dropComposition();
        ev.accept();
        return true;
    }
    const std::u16string pre = ev.preeditString().toStdU16String();
    const std::u16string commit = ev.commitString().toStdU16String();
    if (!m_composing && (!pre.empty() || !commit.empty())) {
        e->startIME();
        m_composing = true;
    }
    if (!commit.empty()) {
        // The committed text is what the composition shows, then it is kept as typed.
        e->inputIME(commit);
        e->endIME(int32_t(commit.size()));
        m_composing = false;
        if (!pre.empty()) {
            e->startIME();
            m_composing = true;
        }
    }
    if (m_composing) {
        std::vector<uint8_t> attr;
        std::vector<uint32_t> clause;
        ImeClauses(ev, int32_t(pre.size()), attr, clause);
        e->editImeProperty(attr, clause, u"");
        e->inputIME(pre);
        if (pre.empty()) {
            e->endIME();
            m_composing = false;
        }
    }
    m_preedit = m_composing ? pre : std::u16string();
    watchComposition();
    redrawText();
    ev.accept();
    return true;
}

QVariant TDrawWindow::textInputMethodQuery(Qt::InputMethodQuery q) const
{
    TFontTextEditor* e = textEditor();
    switch (q) {
        case Qt::ImEnabled: return e != nullptr;
        case Qt::ImCursorRectangle: {
            if (!e) return QRect();
            // The input method opens its candidate list under this rectangle: the composition's box
            // from the clause being converted on, else the caret's, as the view shows it. Its panel
            // places the list by the rectangle it heard of last, which may be the one of the
            // candidate before, so the list's place may not move with the candidate's length: in a
            // column the rectangle is the column's right edge at the top of the clause being
            // converted, and the list opens beside the column.
            sRect r;
            if (!e->getImeCompositionRect(r)) {
                sPos sp, ep;
                e->getCaretpos(sp, ep);
                r = {std::min(sp.x, ep.x), std::min(sp.y, ep.y), std::max(sp.x, ep.x), std::max(sp.y, ep.y)};
            }
            if (e->textList()->FVert) r = {r.x1, r.y0, r.x1, r.y0};
            return viewBoundingBox(r);
        }
        case Qt::ImFont: {
            // The composition is drawn by the program itself; the input method's own window takes
            // the interface font, 16 points.
            QFont f = m_canvas->font();
            f.setPointSize(16);
            return f;
        }
        case Qt::ImHints: return int(Qt::ImhMultiLine);
        default: return QVariant();
    }
}

QRect TDrawWindow::viewBoundingBox(const sRect& r) const
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool first = true;
    for (const sPos corner : {sPos{r.x0, r.y0}, sPos{r.x1, r.y0}, sPos{r.x1, r.y1}, sPos{r.x0, r.y1}}) {
        const sFPos v = m_view.PaperPos2ViewPos(PointToFPos(corner), 0);
        x0 = first ? v.x : std::min(x0, v.x);
        y0 = first ? v.y : std::min(y0, v.y);
        x1 = first ? v.x : std::max(x1, v.x);
        y1 = first ? v.y : std::max(y1, v.y);
        first = false;
    }
    const int left = int(std::floor(x0)), top = int(std::floor(y0));
    // A caret line is one pixel wide at least.
    return QRect(left, top, std::max(1, int(std::ceil(x1)) - left), std::max(1, int(std::ceil(y1)) - top));
}

// ---- overlays ----

void TDrawWindow::drawTextOverlays(const sBox& box)
{
    TFontTextEditor* e = textEditor();
    if (!e || m_eventPlaying) return;
    refreshLevel();
    auto v = [&](float x, float y) {
        const sFPos p = m_view.PaperPos2ViewPos({x, y}, 0);
        return QPointF(std::floor(p.x), std::floor(p.y));
    };
    auto quad = [&](const sRect& r) {
        QPolygonF q;
        q << v(float(r.x0), float(r.y0)) << v(float(r.x1), float(r.y0)) << v(float(r.x1), float(r.y1))
          << v(float(r.x0), float(r.y1));
        return q;
    };
    QImage wrap = WrapBuffer(*FVRAMImage);
    QPainter painter(&wrap);
    painter.setClipRect(box.x, box.y, box.w, box.h);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // The selected characters, united into one region.
    std::vector<sRect> rects;
    if (e->getSelectRect(rects) > 0) {
        QPainterPath region;
        region.setFillRule(Qt::WindingFill);
        for (const sRect& r : rects) region.addPolygon(quad(r));
        painter.fillPath(region.simplified(), QColor(kTextOverlayXor));
    }
    // The composition's clauses, each in its colour.
    std::vector<SImeClause> clauses;
    e->getImeClauseLine(clauses);
    // A mark keeps 2 pixels of height on the screen however far the view is zoomed out.
    for (const SImeClause& c : clauses) {
        QPolygonF q = quad(c.rect);
        q[2].setY(std::max(q[2].y(), q[1].y() + 2));
        q[3].setY(std::max(q[3].y(), q[0].y() + 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(c.col.R, c.col.G, c.col.B));
        painter.drawPolygon(q);
    }
    // The text's box: the one-pixel rim inside the area its corners enclose, so that its right
    // and bottom sides lie on the area's last pixels, as its fill would end.
    const sRect d = e->displayRect();
    if (d.x1 > d.x0 && d.y1 > d.y0) {
        const QRegion rim = InnerRim(
            quad({d.x0 - kTextBoxMargin, d.y0 - kTextBoxMargin, d.x1 + kTextBoxMargin, d.y1 + kTextBoxMargin}));
        for (const QRect& r : rim) painter.fillRect(r, QColor(kTextOverlayXor));
    }
    // The caret.
    if (e->canDrawCaret() && (m_caretShown || e->isKeyPressing())) {
        sPos sp, ep;
        e->getCaretpos(sp, ep);
        painter.setPen(QPen(QColor(kTextOverlayXor), 2));
        painter.drawLine(v(float(sp.x), float(sp.y)), v(float(ep.x), float(ep.y)));
    }
}

void TDrawWindow::blinkCaret()
{
    TFontTextEditor* e = textEditor();
    if (!e) return;
    // A held key keeps the caret in sight; else it is on for two steps and off for two.
    if (e->isKeyPressing()) {
        m_caretShown = true;
    } else if (m_caretInterval != 0) {
        m_caretShown = !m_caretShown;
        m_caretInterval = 0;
    } else {
        m_caretInterval = 1;
        return;
    }
    m_canvas->update();
}
