// The main window's keys: the shortcut table applied to the actions, and the routing every key
// takes before anything else sees it: the document window's own keys, the palette's tool keys,
// then the action bound to the key. The table is read at every key, so a changed binding holds at
// once.
#include <algorithm>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "brush/tool_model.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/field_keys.h"
#include "controls/ui/layer_list_view.h"
#include "window/ui/draw_canvas.h"
#include "document/paper.h"
#include "platform/key_layout.h"
#include "platform/virtual_keys.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/option_view.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/preset_windows.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/transform_ruler_frames.h"
#include "palette/ui/palette_panes.h"
#include "shell/command_table.h"
#include "shell/ui/main_form.h"
#include "shell/ui/preference_dialog.h"
#include "shell/ui/shortcut_setup_dialog.h"

using namespace platform;

namespace {

// Keyboard-only commands the main window serves.
enum : uint16_t { kCmdRepeatFilterDialog = 1280, kCmdNextDocument = 1312, kCmdPreviousDocument = 1313 };

// A field that takes typed keys itself; a drop-down list of the palette's options steps its items
// with the arrow keys.
bool IsEditField(const QWidget* w)
{
    return w != nullptr && (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
                            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
                            qobject_cast<const QComboBox*>(w));
}

// A field the person types text into, while it takes the keyboard.
bool IsTypingField(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

bool IsModifierKey(uint16_t vk) { return vk >= vkShift && vk <= vkMenu; }

// Whether an edit field asks for the key itself, as it does of a shortcut: its select all, copy,
// paste, undo and Delete act on its text, never on the document behind it, by the key's place on
// every keyboard layout.
bool FieldWantsKey(QWidget* target, const QKeyEvent& k) { return IsEditField(target) && FieldTakesKey(target, k); }

// The caption before its key text.
QString BareCaption(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

QKeySequence SequenceOf(const CShortCutObj& o)
{
    int key = 0;
    bool keypad = false;
    if (!QtKeyOnLayout(o.FKey, key, keypad)) return {};
    Qt::KeyboardModifiers m;
    if (o.FShift) m |= Qt::ShiftModifier;
    if (o.FCtrl) m |= Qt::ControlModifier;
    if (o.FAlt) m |= Qt::AltModifier;
    if (keypad) m |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(m, Qt::Key(key)));
}

}  // namespace

void TMainForm::initShortCuts()
{
    FShortCutMngr.shortCutPath = (std::filesystem::path(AppProfile().presetPath) / "keyConfig.ksl").string();
    // No box may open before the window shows: a file that cannot be read is told then, in the
    // box that tells of the sets, not on a terminal the desktop's start never shows.
    FShortCutMngr.load([](std::string_view text) { postMsgWarningOut(text); });
    FShortCutMngr.setType();
    setShortCutKey();
    // The keys the menus name and the toolkit matches are those of the keyboard's layout.
    OnKeyLayoutChange(this, [this] { setShortCutKey(); });
    m_toolSelection.setShortCuts(&FShortCutMngr);
    m_toolSelection.onSubKindChange = [this](uint8_t sub) {
        TDrawWindow* w = AC();
        if (w) w->dispatch().updateEventProcs(true);
        m_tool.FToolSubMode = sub;
        if (w) w->dispatch().updateEventProcs(false);
        if (w) w->UpdateControls();
        updateOptionView();
    };
    m_toolSelection.windowTransforming = [this] {
        TDrawWindow* w = AC();
        return w && w->document() && w->document()->FreeTransformer() != nullptr;
    };
    // Any tool but the two text tools completes an open text edit, so the text is kept as typed. A
    // playing window's edits are the recording's: the palette's own tool changes leave them be.
    m_toolSelection.onLeavingTool = [this](TToolDetail next) {
        if (next == tdFillText || next == tdSelectText) return;
        if (TDrawWindow* w = AC(); w && w->textEditor() && !w->isEventPlaying()) w->endTextEdit(true);
    };
    m_toolSelection.windowPlaying = [this] { return AC() && AC()->isEventPlaying(); };
    m_toolSelection.windowBound = [this] { return AC() != nullptr; };
    m_toolSelection.onEventWait = [this](int32_t ms) {
        AppProfile().eventWait = ms;
        // From no pause to a pause the idle steps stop, and start again the other way.
        updateEventTimers();
    };
    // The layer keys leave the layers be while a text is edited, as the layer list does by taking no
    // click then: the edit writes into the layer active at each keystroke and at its end, which
    // has to stay the layer it opened. They wait for an editing tool's operation under a held
    // button too, as the commands do: a layer drag took its layers by their places in the stack at
    // the press and moves the active one at the release, so a layer lifted or another one chosen in
    // between would be moved on screen other than the recording moves it.
    const auto layerKeysWait = [](const TDrawWindow& w) { return w.textEditor() || w.editingOperationRuns(); };
    m_toolSelection.onSelectLayer = [this, layerKeysWait](bool up) {
        if (TDrawWindow* w = AC(); w && !layerKeysWait(*w)) w->selectVisibleLayer(up);
    };
    m_toolSelection.onStepBrush = [this](bool next) {
        // The gradient tool steps the gradient list of its option frame.
        if (tool().FToolMode == tdGradient)
            return m_palette && m_palette->OptionView() && m_palette->OptionView()->StepGradient(next);
        uint8_t mode = 0;
        TPresetWindows* sets = m_palette ? m_palette->PresetWindows() : nullptr;
        if (!sets || !sets->BrushPane() || !ToolDetailToPaintMode(mode, uint8_t(tool().FToolMode))) return false;
        // The list's own selection makes the brush the one that paints; nothing past either end.
        TPenMethodListView* list = sets->BrushPane()->List();
        list->SelectItem(list->GetSelectIndex() + (next ? 1 : -1), true);
        return true;
    };
    m_toolSelection.onMoveLayer = [this, layerKeysWait](bool up) {
        TLayerListView* list = m_panes && m_panes->layerPane() ? m_panes->layerPane()->List() : nullptr;
        TDrawWindow* w = AC();
        // Not while a text is edited or a layer is dragged, as the keys that choose a layer.
        if (!list || !w || !w->document() || layerKeysWait(*w)) return;
        const int32_t row = list->GetSelectIndex();
        if (row < 0) return;
        // Up goes past the whole group above the layer; down never below the bottom row. The
        // list's own move records the change and refuses what the stack does not allow.
        const int32_t dst = up ? row + w->document()->getLayerGroupCount(list->RowToLayer(row)) + 1
                               : std::max(row - 1, 0);
        list->MoveItem(dst, row, true);
    };
}

bool TMainForm::isActionShortCutKey(uint16_t key, bool shift, bool ctrl, bool alt)
{
    if (shift || ctrl || alt) return true;
    return key != vkBack && key != vkReturn && key != vkInsert && key != vkDelete;
}

void TMainForm::setActionCaption(QAction* a, const QString& caption)
{
    const QString text = a->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    a->setText(caption + (tab < 0 ? QString() : text.mid(tab)));
}

void TMainForm::setShortCutKey()
{
    if (FShortCutMngr.count() == 0) return;
    for (auto& [a, def] : m_actions) {
        const int32_t tag = def->id;
        QList<QKeySequence> keys;
        QString shown;
        bool found = false;
        for (int i = 0; i < FShortCutMngr.count(); ++i) {
            const CShortCutObj& o = *FShortCutMngr.getObj(i);
            if (tag == 0 || o.FCommand != tag) continue;
            const QKeySequence seq = SequenceOf(o);
            if (!found) shown = QString::fromStdString(FShortCutMngr.getKeyString(i));
            found = true;
            if (!seq.isEmpty() && isActionShortCutKey(o.FKey, o.FShift, o.FCtrl, o.FAlt)) keys << seq;
        }
        // Every key of the table replaces what the action answered before: a binding removed
        // stops, and the menu shows the table's own text for the first key (also one that only
        // the document window takes, such as plain Delete).
        a->setShortcuts(keys);
        a->setText(found ? BareCaption(a->text()) + QLatin1Char('\t') + shown : BareCaption(a->text()));
    }
}

bool TMainForm::executeShortCut(uint16_t key, bool shift, bool ctrl, bool alt)
{
    if (FShortCutMngr.count() == 0 || !isActionShortCutKey(key, shift, ctrl, alt)) return false;
    uint16_t command = 0;
    if (!FShortCutMngr.getCommandFromKey(key, shift, ctrl, alt, command)) return false;
    QAction* a = action(command);
    if (!a || key == vkReturn) return false;
    updateActions();
    if (a->isEnabled()) a->trigger();
    return true;
}

bool TMainForm::runBoundAction(uint16_t key, bool shift, bool ctrl, bool alt)
{
    // What the actions' own shortcuts do for keys nobody took: the bound action runs when its
    // update rule enables it, Enter with a modifier included.
    if (FShortCutMngr.count() == 0 || !isActionShortCutKey(key, shift, ctrl, alt)) return false;
    uint16_t command = 0;
    if (!FShortCutMngr.getCommandFromKey(key, shift, ctrl, alt, command)) return false;
    QAction* a = action(command);
    if (!a) return false;
    updateActions();
    if (!a->isEnabled()) return false;
    a->trigger();
    return true;
}

bool TMainForm::handleKeyDown(QWidget* target, const QKeyEvent& k, uint16_t key, bool shift, bool ctrl, bool alt)
{
    const bool repeat = k.isAutoRepeat();
    TDrawWindow* w = AC();
    const int32_t mask = (shift ? kShiftFlag : 0) | (alt ? kAltFlag : 0) | (ctrl ? kCtrlFlag : 0);
    // Enter and Esc pause a playing window and set it going again, a played stroke under way or
    // not, wherever the keyboard is but in a field; with Ctrl they are the table's step and stop.
    // Held, they toggle once, also where the platform took one of the key's repeats for a press.
    if (w && w->isEventPlaying() && !ctrl && (key == vkReturn || key == vkEscape) && !IsEditField(target)) {
        if (m_keyRepeats.Press(k.key(), k.timestamp(), repeat)) executeEventCommand(cmdEventPause);
        return true;
    }
    // No key interrupts a stroke. A played stroke holds a slow playback in that state most of the
    // time, though: the pace keys still reach a window that plays, and only they do.
    if (w && w->isStrokingNow()) {
        if (!w->isEventPlaying() || (IsEditField(target) && !repeat)) return false;
        return m_toolSelection.ProcessPlaybackKey(key, mask);
    }
    // An edit field keeps the keys typed into it; a key held down there reaches the routing.
    if (IsEditField(target) && !repeat) return false;
    if (w && w->document() && w->document()->hasCustomTextEditor()) return false;
    // The document window's own keys (arrows, Backspace, Delete, Insert, Enter, Esc) come first.
    if (w && w->checkKeyboardAccelarator(key, shift, repeat)) return true;
    if (w && !repeat) {
        uint16_t command = 0;
        if (FShortCutMngr.getCommandFromKey(key, shift, ctrl, alt, command)) {
            switch (command) {
                case kCmdNextDocument: m_mdi->activateNextSubWindow(); return true;
                case kCmdPreviousDocument: m_mdi->activatePreviousSubWindow(); return true;
                case kCmdRepeatFilterDialog: repeatFilter(false); return true;
                default:
                    if (w->shortcutCommand(command)) return true;
                    break;
            }
        }
    }
    return m_toolSelection.ProcessKey(key, mask, AppProfile().ToolFindNext);
}

bool TMainForm::handleSysKeyDown(uint16_t key, bool shift, bool ctrl, bool alt)
{
    if (executeShortCut(key, shift, ctrl, alt)) return true;
    if (FShortCutMngr.isActive()) return false;
    // F4 with Alt in a document window closes the program, whatever Shift holds.
    if (key == vkF1 + 3 && alt && !ctrl && AC()) {
        close();
        return true;
    }
    const int32_t mask = (shift ? kShiftFlag : 0) | (alt ? kAltFlag : 0) | (ctrl ? kCtrlFlag : 0);
    return m_toolSelection.ProcessKey(key, mask, AppProfile().ToolFindNext);
}

bool TMainForm::paletteHasWindow(const QWidget* top) const
{
    if (top == nullptr) return false;
    if (top == m_palette || top == m_options) return true;
    const auto* form = dynamic_cast<const TDockFloatForm*>(top);
    return form != nullptr && m_panes != nullptr && m_panes->manager().IndexOf(form) >= 0;
}

bool TMainForm::routeToText(QObject* watched, QEvent* e)
{
    const QEvent::Type type = e->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::InputMethod && type != QEvent::InputMethodQuery)
        return false;
    TDrawWindow* w = AC();
    if (!w || !w->textEditor() || !w->fontWindow() || !watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    QWidget* canvas = w->canvas();
    // The canvas takes its own; the font window hands the keys its fields leave over itself.
    if (target == canvas || target->window() == w->fontWindow()) return false;
    // A dialog, an open menu and a window not the program's main ones keep their keys; so does a
    // field typed into (a number of the colour pane while it is edited), and so does the widget a
    // key climbs to from one.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        (target->window() != this && !paletteHasWindow(target->window())))
        return false;
    // The widget with the keyboard in its window: a palette pane that takes the keyboard back from
    // a field of its own (Return in a colour field) is asked whether it takes the input method
    // before the application counts it as the one with the keyboard, and only then.
    QWidget* focus = target->window()->focusWidget();
    if (focus ? target != focus : target != target->window()) return false;
    if (IsTypingField(target)) return false;
    switch (type) {
        case QEvent::InputMethodQuery: {
            // The input method composes into the text and places its candidates at its caret.
            auto* q = static_cast<QInputMethodQueryEvent*>(e);
            for (int bit = 0; bit < 32; ++bit) {
                const auto query = Qt::InputMethodQuery(1u << bit);
                if (!(q->queries() & query)) continue;
                QVariant v = canvas->inputMethodQuery(query);
                if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle)
                    v = v.toRectF().translated(target->mapFromGlobal(canvas->mapToGlobal(QPointF(0, 0))));
                q->setValue(query, v);
            }
            q->accept();
            return true;
        }
        case QEvent::InputMethod:
            QCoreApplication::sendEvent(canvas, e);
            return true;
        default:
            break;
    }
    auto* k = static_cast<QKeyEvent*>(e);
    // Ctrl or Alt with a key stays a menu key, as on the canvas.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (type == QEvent::ShortcutOverride) {
        // Taken here, the key comes as a press to the widget with the keyboard, and so to the text.
        e->accept();
        return true;
    }
    if (type == QEvent::KeyRelease) {
        w->textKeyRelease(*k);
        // Space let go still ends its hold of every window.
        return false;
    }
    w->textKeyPress(*k);
    return true;
}

bool TMainForm::routeKeyEvent(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Shortcut) {
        // The toolkit matches an action's shortcut by the character the key types, which another
        // key of the keyboard may type too (on a Japanese keyboard "\\" is on two keys): the
        // match stands only for the action the table binds to the key pressed.
        auto* a = qobject_cast<QAction*>(watched);
        return m_keyRouted && a != nullptr && a != action(m_keyCommand);
    }
    if (e->type() == QEvent::KeyPress && m_swallowKey != 0) {
        // The press of a key already taken at its shortcut override does nothing more.
        const bool same = static_cast<QKeyEvent*>(e)->key() == m_swallowKey;
        m_swallowKey = 0;
        return same;
    }
    if (e->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    // A key the widget it was typed into left alone climbs to that widget's parents: it was
    // routed at its first stop already.
    if (e == m_overrideEvent && m_overrideReceiver && target == m_overrideReceiver->parentWidget()) {
        m_overrideReceiver = target;
        return false;
    }
    m_overrideEvent = e;
    m_overrideReceiver = target;
    m_keyRouted = false;
    // Dialogs, open menus and the shortcut setup keep their keys; so does any window but this one
    // and the palette's.
    if (FShortCutMngr.isActive() || QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        (target->window() != this && !paletteHasWindow(target->window())))
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const uint16_t vk = VirtualKeyOfEvent(*k);
    const bool shift = k->modifiers() & Qt::ShiftModifier, ctrl = k->modifiers() & Qt::ControlModifier,
               alt = k->modifiers() & Qt::AltModifier;
    m_keyCommand = 0;
    m_keyRouted = FShortCutMngr.count() > 0;
    if (m_keyRouted) FShortCutMngr.getCommandFromKey(vk, shift, ctrl, alt, m_keyCommand);
    if (vk == 0 || IsModifierKey(vk)) return false;
    // The window system's "system keys": Alt without Ctrl (Ctrl+Alt types as an ordinary key), and F10.
    const bool systemKey = (alt && !ctrl) || (vk == vkF1 + 9 && !shift && !ctrl);
    bool taken = systemKey ? handleSysKeyDown(vk, shift, ctrl, alt) : handleKeyDown(target, *k, vk, shift, ctrl, alt);
    // While a text is edited on the canvas, a key without Ctrl or Alt types into it.
    const TDrawWindow* w = AC();
    const bool typing = w && w->textEditor() && !ctrl && !alt;
    if (!taken && !systemKey && !typing && !FieldWantsKey(target, *k)) taken = runBoundAction(vk, shift, ctrl, alt);
    if (!taken) return false;
    e->accept();
    m_swallowKey = k->key();
    return true;
}

int TMainForm::editShortCuts()
{
    const int result = m_shortCutDialog ? m_shortCutDialog(FShortCutMngr) : ShowShortCutSetup(FShortCutMngr, this);
    if (result == 1) {
        setShortCutKey();
        m_toolSelection.rebuildKeyTables();
        FShortCutMngr.save();
    }
    if (TDrawWindow* w = AC()) w->dispatchProfile(false);
    return result;
}

void TMainForm::editPreferences()
{
    ShowPreferenceDialog(this);
    // What takes effect at once, whatever the answer.
    if (TDrawWindow* w = AC()) w->dispatchProfile(false);
    if (m_palette && m_palette->OptionView()) {
        m_palette->OptionView()->setUseOldOptionView(AppProfile().UseOldOptionView);
        m_palette->OptionView()->oldControls()->UpdateSettings(AppProfile());
    }
    if (m_panes) m_panes->UpdateSettings(AppProfile());
}
