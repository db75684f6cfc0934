// What the shortcut setup dialog knows and does, without its widgets: a working copy of the main
// table that lists every command, the group shown, the lines of its list (a command with several
// keys shows its name on its first line only), the key combination being captured with the
// table's checks and their message, and the commits, additions, deletions and the removal of a
// duplicate that the dialog's buttons and keys ask for. The main table changes only in accept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/shortcut_mngr.h"

class TShortCutSetupModel {
public:
    struct SLine {
        std::string name;      // empty on a further key of a command and on an added line
        std::string shortcut;  // the committed key text
        int row = -1;          // working-copy row; -1 for an added line awaiting its key
    };

    void open(const CShortCutMngr& main);
    // OK: the pending edit is committed, then main takes the working copy without its deleted rows.
    void accept(CShortCutMngr& main);

    // ---- groups and lines ----
    void selectGroup(TShortCutMainType mainType, TShortCutSubType subType);
    TShortCutMainType mainType() const { return m_main; }
    TShortCutSubType subType() const { return m_sub; }
    const std::vector<SLine>& lines() const { return m_lines; }
    int currentLine() const { return m_line; }
    void selectLine(int line);

    // ---- keys on the current line ----
    // A key pressed in the list (its virtual-key code and the modifiers held).
    void keyDown(uint16_t key, bool shift, bool ctrl, bool alt);
    void keyUp();
    // The text the current line's cell shows (the capture while editing).
    std::string cellText() const;
    bool editing() const { return m_editing; }
    const std::string& message() const { return m_message; }
    TShortCutErrorType error() const { return m_err; }

    // ---- buttons ----
    void commit();          // "編集の確定"
    void cancelEdit();      // "編集の取り消し"
    void addShortcut();     // "ショートカットキーの追加"
    void deleteShortcut();  // "ショートカットーキーの削除"
    void resolveDuplicate();  // "重複先を削除して確定"
    void resetToDefaults();   // "初期設定に戻す", once the question was answered Yes
    bool importFrom(const ShortCutFileChooser& choose);
    bool exportTo(const ShortCutFileChooser& choose) const;
    bool decisionEnabled() const;
    bool addEnabled() const;
    bool deleteEnabled() const;
    bool duplicateVisible() const { return m_err == seDuplication; }
    // What the edit buttons show: taken from the predicates above only when a line is chosen, a
    // key is let go or an edit is committed, so that they open disabled and a group chosen
    // leaves them as they were.
    struct SButtons {
        bool decision = false, cancel = false, add = false, remove = false;
    };
    const SButtons& buttons() const { return m_buttons; }

    const CShortCutMngr& workingCopy() const { return m_edit; }

private:
    void fillList();
    const SLine* line() const;
    int lineRow() const;
    uint16_t lineCommand() const;
    void rebuildKeepingLine(int line);
    void clearCapture();
    void updateButtons();

    CShortCutMngr m_edit;
    TShortCutMainType m_main = smMenu;
    TShortCutSubType m_sub = sbFile;
    std::vector<SLine> m_lines;
    int m_line = 0;

    bool m_editing = false;
    std::string m_editText;  // what the cell shows while editing
    bool m_pending = false;  // a complete combination waits to be committed
    uint16_t m_key = 0;
    bool m_shift = false, m_ctrl = false, m_alt = false;
    TShortCutErrorType m_err = seNone;
    int m_dupIdx = -1;
    std::string m_message;
    int m_insertAfterRow = -1;  // the row an added line's command and place come from; -1: none
    SButtons m_buttons;
};
