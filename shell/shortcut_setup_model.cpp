/*
 * Turns key presses and button actions into edits of a private copy of the shortcut table. keyDown
 * checks a combination against that copy and holds it as pending; commit writes it to a row, after
 * which fillList rebuilds the shown lines and the current line is found again by its row. Deleting
 * only flags a row, so row numbers held by the lines stay valid until a row is inserted or the
 * table is replaced. open must come first, and accept hands the unflagged rows back.
 */
#include "shell/shortcut_setup_model.h"

#include "platform/virtual_keys.h"

using namespace platform;

namespace {

// Relies on the codes of Shift, Ctrl and Alt being consecutive, 0x10 to 0x12.
bool IsModifierKey(uint16_t key) { return key >= vkShift && key <= vkMenu; }

}  // namespace

void TShortCutSetupModel::open(const CShortCutMngr& main)
{
    main.makeViewList(m_edit);
    m_edit.shortCutPath = main.shortCutPath;
    selectGroup(smMenu, sbFile);
}

void TShortCutSetupModel::accept(CShortCutMngr& main)
{
    // Must precede the copy, or a combination still pending would be lost. One refused as a
    // duplicate is dropped here, since commit writes only when m_err is seNone.
    commit();
    main.copyAll(m_edit, true);
}

// ---- groups and lines ----

void TShortCutSetupModel::selectGroup(TShortCutMainType mainType, TShortCutSubType subType)
{
    m_main = mainType;
    m_sub = mainType == smMenu ? subType : sbFile;
    clearCapture();
    // Resetting and importing also end up here after replacing the rows, so an old index could put
    // the added line under an unrelated row.
    m_insertAfterRow = -1;
    fillList();
    m_line = 0;
}

// Shows a command's name once by comparing neighbouring rows of the group, so rows of one command
// must stay adjacent. With rows 3 and 4 for one command, row 3 carries the name and row 4 only its
// key; once row 3 is flagged it vanishes and row 4 carries the name.
void TShortCutSetupModel::fillList()
{
    m_lines.clear();
    std::vector<int> rows;
    for (int i = 0; i < m_edit.count(); ++i) {
        const CShortCutObj* o = m_edit.getObj(i);
        if (o->FMainType != m_main) continue;
        if (m_main == smMenu && o->FSubType != m_sub) continue;
        rows.push_back(i);
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const int r = rows[k];
        const CShortCutObj& o = *m_edit.getObj(r);
        const CShortCutObj* prev = k > 0 ? m_edit.getObj(rows[k - 1]) : nullptr;
        const CShortCutObj* next = k + 1 < rows.size() ? m_edit.getObj(rows[k + 1]) : nullptr;
        const std::string name = CShortCutMngr::getKey(o.FMainType, o.FSubType, o.FCommand);
        if (o.FDeleteFlag) {
            // A command whose only key went stays listed, without a key.
            if (!(prev && prev->FCommand == o.FCommand) && !(next && next->FCommand == o.FCommand))
                m_lines.push_back({name, {}, r});
        } else if (prev && prev->FCommand == o.FCommand && !prev->FDeleteFlag) {
            m_lines.push_back({{}, m_edit.getKeyString(r), r});
        } else {
            m_lines.push_back({name, m_edit.getKeyString(r), r});
        }
        // An added line sits right below the line it was added to.
        if (r == m_insertAfterRow) m_lines.push_back({{}, {}, -1});
    }
}

// Null when the group has no lines. The pointer reaches into m_lines and dies with the next
// fillList, so callers copy what they need before rebuilding.
const TShortCutSetupModel::SLine* TShortCutSetupModel::line() const
{
    return m_line >= 0 && m_line < int(m_lines.size()) ? &m_lines[size_t(m_line)] : nullptr;
}

// For an added line this is the row it was added to, which supplies its command and group; -1 when
// there is no line at all.
int TShortCutSetupModel::lineRow() const
{
    const SLine* l = line();
    if (!l) return -1;
    return l->row >= 0 ? l->row : m_insertAfterRow;
}

uint16_t TShortCutSetupModel::lineCommand() const
{
    // The line's own row decides, so that names several commands share (the flips of the image,
    // layer and filter menus) never stand for the first of them.
    return m_edit.getCommand(lineRow());
}

// Leaves m_insertAfterRow alone, so dropping a capture does not remove an added line.
void TShortCutSetupModel::clearCapture()
{
    m_editing = false;
    m_editText.clear();
    m_pending = false;
    m_key = 0;
    m_shift = m_ctrl = m_alt = false;
    m_err = seNone;
    m_dupIdx = -1;
    m_message.clear();
}

// Falls back to the first line when the row is no longer listed, as after flagging a further key
// of a command.
void TShortCutSetupModel::rebuildKeepingLine(int row)
{
    fillList();
    m_line = 0;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].row == row) {
            m_line = int(i);
            return;
        }
}

void TShortCutSetupModel::selectLine(int l)
{
    if (l < 0 || l >= int(m_lines.size())) return;
    const int row = m_lines[size_t(l)].row;
    clearCapture();
    if (m_insertAfterRow >= 0 && row >= 0) {
        // Leaving an added line that never got its key drops it.
        m_insertAfterRow = -1;
        rebuildKeepingLine(row);
    } else {
        m_line = l;
    }
    updateButtons();
}

// ---- keys ----

std::string TShortCutSetupModel::cellText() const
{
    if (m_editing) return m_editText;
    const SLine* l = line();
    return l ? l->shortcut : std::string();
}

void TShortCutSetupModel::keyDown(uint16_t key, bool shift, bool ctrl, bool alt)
{
    const SLine* l = line();
    const int row = lineRow();
    if (!l || row < 0) return;
    const TShortCutErrorType before = m_err;
    const bool adding = l->row < 0;
    m_editing = true;
    m_message.clear();

    const CShortCutObj* base = m_edit.getObj(row);
    CShortCutObj cand;
    cand.FMainType = base->FMainType;
    cand.FSubType = base->FSubType;
    cand.FCommand = lineCommand();
    cand.FKey = key;
    cand.FShift = shift;
    cand.FCtrl = ctrl;
    cand.FAlt = alt;
    int dup = 0;
    // An added line passes -1 as its selected row, because it has no row of its own yet.
    TShortCutErrorType err = m_edit.checkError(cand, l->row, dup, !adding);
    // The line's own combination pressed again is no error.
    if (err == seSameGroup && dup == l->row) err = seNone;

    if (err != seNone) {
        m_err = err;
        m_pending = false;
        if (err == seFixed) {
            // Ending the edit makes cellText return to the committed key, while the message stays.
            m_editing = false;
            m_editText.clear();
        } else {
            m_editText = CShortCutMngr::getShiftStateStirng(shift, ctrl, alt) + VirtualKeyName(key);
        }
        // The refused combination is kept so that resolveDuplicate can still bind it; m_err
        // prevents a plain commit from doing so.
        if (err == seDuplication) {
            m_dupIdx = dup;
            m_pending = true;
            m_key = key;
            m_shift = shift;
            m_ctrl = ctrl;
            m_alt = alt;
        }
        m_message = m_edit.getErrorString(key, shift, ctrl, alt, err, dup);
        return;
    }

    if (key == vkReturn) {
        m_err = before;
        if (before == seDuplication && m_pending) {
            resolveDuplicate();
        } else if (!m_pending && m_editText.empty() && !l->name.empty()) {
            // An emptied cell confirmed: the line's key goes.
            m_edit.setDeleteFlag(row, true);
            clearCapture();
            rebuildKeepingLine(row);
            updateButtons();
        } else {
            commit();
        }
        return;
    }
    m_err = seNone;
    m_dupIdx = -1;
    if (key == vkEscape) {
        clearCapture();
        return;
    }
    m_pending = false;
    m_editText = CShortCutMngr::getShortCutText(key, shift, ctrl, alt);
    // A modifier alone shows its text but is not pending; the next key completes the combination,
    // or keyUp empties the cell.
    if (IsModifierKey(key)) return;
    m_key = key;
    m_shift = shift;
    m_ctrl = ctrl;
    m_alt = alt;
    m_pending = true;
}

// The emptied text has a meaning afterwards: confirming it on a named line flags that row as
// deleted.
void TShortCutSetupModel::keyUp()
{
    // A combination left incomplete (a modifier alone, or one refused) empties the cell.
    if (m_editing && !m_pending && m_err != seFixed) m_editText.clear();
    updateButtons();
}

// ---- buttons ----

void TShortCutSetupModel::updateButtons()
{
    m_buttons.decision = m_buttons.cancel = decisionEnabled();
    m_buttons.add = addEnabled();
    m_buttons.remove = deleteEnabled();
}

bool TShortCutSetupModel::decisionEnabled() const
{
    const SLine* l = line();
    return m_editing && l && m_editText != l->shortcut;
}

// A command without a key gets its first one by editing its own line, so adding is offered only
// beside an existing key.
bool TShortCutSetupModel::addEnabled() const
{
    const SLine* l = line();
    return l && l->row >= 0 && !l->shortcut.empty() && !m_pending && !m_editing && m_main != smTool;
}

bool TShortCutSetupModel::deleteEnabled() const
{
    const SLine* l = line();
    return l && l->row >= 0 && !l->shortcut.empty() && !m_pending && !m_editing;
}

void TShortCutSetupModel::commit()
{
    const SLine* l = line();
    if (!l) return;
    const int row = lineRow();
    // An added line confirmed without a combination stays in the list and goes on waiting for one.
    if (l->name.empty() && !m_pending && l->shortcut.empty() && l->row < 0) {
        clearCapture();
        updateButtons();
        return;
    }
    int keep = l->row;
    if (l->row < 0) {
        if (m_pending && m_err == seNone) {
            const CShortCutObj* base = m_edit.getObj(row);
            // Inserting directly below the base row keeps the command's rows adjacent, as fillList
            // needs. A key added to row 4 becomes row 5, later rows move down by one, and row 5 is
            // selected.
            keep = m_edit.setData(row + 1, base->FMainType, base->FSubType, base->FCommand, m_key, m_shift, m_ctrl,
                                  m_alt, false);
        }
        m_insertAfterRow = -1;
    } else if (m_editing && !m_pending && m_editText.empty() && !l->name.empty()) {
        m_edit.setDeleteFlag(row, true);
    } else if (m_pending && m_err == seNone) {
        m_edit.setKey(row, m_key, m_shift, m_ctrl, m_alt);
    }
    clearCapture();
    rebuildKeepingLine(keep >= 0 ? keep : row);
    updateButtons();
}

// An added line stays, and the button states are not refreshed here.
void TShortCutSetupModel::cancelEdit() { clearCapture(); }

void TShortCutSetupModel::addShortcut()
{
    if (!addEnabled()) return;
    const int row = lineRow();
    clearCapture();
    m_insertAfterRow = row;
    fillList();
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].row < 0) m_line = int(i);
}

void TShortCutSetupModel::deleteShortcut()
{
    if (!deleteEnabled()) return;
    const int row = lineRow();
    const int at = m_line;
    m_edit.setDeleteFlag(row, true);
    clearCapture();
    fillList();
    // The flagged row may have left the list, so the position is kept instead: deleting the last
    // of four lines selects index 2.
    m_line = std::min(at, int(m_lines.size()) - 1);
    // The deletion is committed at once.
    updateButtons();
}

void TShortCutSetupModel::resolveDuplicate()
{
    const SLine* l = line();
    if (!l || m_err != seDuplication || !m_pending || !m_edit.isValid(m_dupIdx)) return;
    // Copied by value so that flagging rows in the loop cannot alter what the remaining rows are
    // compared with.
    const CShortCutObj dup = *m_edit.getObj(m_dupIdx);
    for (int i = 0; i < m_edit.count(); ++i)
        if (m_edit.checkSameObj(i, dup)) m_edit.setDeleteFlag(i, true);
    // Must be cleared before commit, which would otherwise discard the pending key.
    m_err = seNone;
    commit();
}

void TShortCutSetupModel::resetToDefaults()
{
    CShortCutMngr defaults;
    defaults.initShortCutAll();
    defaults.setType();
    // The path is saved and put back because the defaults come from a fresh table that was given
    // no path.
    const std::string path = m_edit.shortCutPath;
    defaults.makeViewList(m_edit);
    m_edit.shortCutPath = path;
    selectGroup(m_main, m_sub);
}

bool TShortCutSetupModel::importFrom(const ShortCutFileChooser& choose)
{
    // Reading into a separate table leaves the working copy untouched when doImport returns false.
    CShortCutMngr read;
    if (!m_edit.doImport(read, choose)) return false;
    read.setType();
    const std::string path = m_edit.shortCutPath;
    read.makeViewList(m_edit);
    m_edit.shortCutPath = path;
    selectGroup(m_main, m_sub);
    return true;
}

bool TShortCutSetupModel::exportTo(const ShortCutFileChooser& choose) const
{
    // Bindings removed in the dialog are not written.
    CShortCutMngr kept;
    // Works from committed rows only; a combination still being captured is not exported.
    kept.copyAll(m_edit, true);
    kept.shortCutPath = m_edit.shortCutPath;
    return kept.doExport(choose);
}
