// CShortCutMngr: the keyboard shortcuts of the program, one row per binding of a key with Shift,
// Ctrl and Alt to a command id, in list order. The main window owns one table; it loads it from
// "keyConfig.ksl" in the preset folder (built-in defaults when the file is missing or damaged),
// applies it to its actions, looks keys up in it, and the shortcut dialog edits a working copy of
// it. Headless: the file goes through pugixml, key names through platform/virtual_keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "palette/tool_keys.h"
#include "shell/file_dialog_kinds.h"
#include "shell/shortcut_commands.h"

struct CShortCutObj {
    TShortCutMainType FMainType = smOther;
    TShortCutSubType FSubType = sbOther;
    uint16_t FCommand = 0;
    uint16_t FKey = 0;  // virtual-key code, 0 for none
    bool FShift = false, FCtrl = false, FAlt = false;
    bool FDeleteFlag = false;  // marked for removal in the dialog's working copy
};

// The modifier set of a row, as the menus combine it with the key.
struct SShortCutShift {
    bool shift = false, alt = false, ctrl = false;
};

// Chooses a file for import and export (the shortcut-file dialogs); false when cancelled.
using ShortCutFileChooser = std::function<bool(std::string& path, TOpenFilterType kind,
                                               const std::string& defaultName, const std::string& folder)>;

// Takes the text of a warning about the file.
using ShortCutWarning = std::function<void(std::string_view text)>;

// The file's error codes.
enum : int { kShortCutFileMissing = 4, kShortCutWriteFailed = 8, kShortCutReadFailed = 9 };

class CShortCutMngr : public IToolShortCuts {
public:
    CShortCutMngr();
    CShortCutMngr(const CShortCutMngr&) = delete;
    CShortCutMngr& operator=(const CShortCutMngr&) = delete;
    CShortCutMngr(CShortCutMngr&&) = default;

    std::string shortCutPath;  // the preset folder's "keyConfig.ksl"
    bool isActive() const { return active; }
    void setActive(bool a) { active = a; }

    // ---- rows ----
    int count() const { return int(m_rows.size()); }
    void freeAll() { m_rows.clear(); }
    int reset();
    bool isValid(int idx) const { return idx >= 0 && idx < count(); }
    const CShortCutObj* getObj(int idx) const { return isValid(idx) ? &m_rows[size_t(idx)] : nullptr; }
    void setObj(int idx, const CShortCutObj& obj);
    bool copyObj(int idx, CShortCutObj& obj) const;
    const CShortCutObj* getObjByCommand(uint16_t command) const;
    int appendObj(const CShortCutObj& obj) { return insertObj(count(), obj); }
    int insertObj(int idx, const CShortCutObj& obj);
    void deleteObj(int idx);
    // A row made of these fields, inserted at idx; -1 (nothing added) for Shift, Ctrl or Alt alone.
    int setData(int idx, TShortCutMainType mtype, TShortCutSubType stype, uint16_t command, uint16_t key,
                bool shift, bool ctrl, bool alt, bool delFlag);
    bool setKey(int idx, uint16_t key, bool shift, bool ctrl, bool alt);
    void setCommand(int idx, uint16_t command);
    uint16_t getCommand(int idx) const;
    uint16_t getKey(int idx) const;
    void setDeleteFlag(int idx, bool flag);

    // ---- the command table ----
    static TShortCutMainType getMainType(int row);
    static TShortCutSubType getSubType(int row);
    // The first command-table row of a command, 0 when none.
    static int commandRow(uint16_t command);
    // The id of the first command-table row with this display name, 0 when none.
    static uint16_t getCommandFromName(const std::string& name);
    // The display name of a command among the rows of mainType (and of subType for menus).
    static std::string getKey(TShortCutMainType mainType, TShortCutSubType subType, uint16_t command);
    std::string getCommandString(TShortCutMainType mainType, TShortCutSubType subType, int idx) const;

    // ---- lookups ----
    bool getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const override;
    // Key and Shift of the first row of command; false when none.
    bool getKey(uint16_t command, uint16_t& key, bool& shift) const;
    SShortCutShift getshiftState(int idx) const;
    std::string getKeyString(int idx) const;
    static std::string getShortCutText(uint16_t key, bool shift, bool ctrl, bool alt);
    static std::string getShiftStateStirng(bool shift, bool ctrl, bool alt);
    std::string getDuplicateString(const CShortCutObj& obj) const;
    int getCount(uint16_t key) const;
    bool checkSameObj(int idx, const CShortCutObj& obj) const;
    bool isSameCommand(uint16_t command) const;
    void deleteSameCommand(int idx);
    static bool checkSameShortCut(const std::string& a, const std::string& b) { return a != b; }
    // Rows whose group is not set yet take their command's group.
    void setType();
    // The dialog's working copy: every command of the table at least once, grouped as the table.
    void makeViewList(CShortCutMngr& dst) const;
    // All rows replaced by copies of src's (without the rows marked deleted when skipDeleted).
    void copyAll(const CShortCutMngr& src, bool skipDeleted);

    // ---- tools ----
    TToolDetail getNextTool(TToolKind kind, TToolDetail detail) const override;
    static TToolDetail getToolDetail(uint16_t group);
    uint16_t getKeyByToolDetail(TToolDetail detail) const override;

    // ---- checks of a new binding ----
    TShortCutErrorType checkError(const CShortCutObj& obj, int selIdx, int& dupIdx, bool chkExp) const;
    TShortCutErrorType checkExceptionError(uint16_t key) const;
    static TShortCutErrorType checkVirtualKey(uint16_t key);
    static TShortCutErrorType checkCombination(const CShortCutObj& obj);
    TShortCutErrorType checkDuplication(const CShortCutObj& obj, int& idx) const;
    std::string getErrorString(uint16_t key, bool shift, bool ctrl, bool alt, TShortCutErrorType err,
                               int idx) const;

    // ---- defaults and the file ----
    void initShortCutAll();
    // True unless an existing file could not be read (then the defaults hold and a warning shows).
    // tell takes the warning where no box may open yet; the warning box when it is empty.
    bool load(const ShortCutWarning& tell = {});
    // The file's error code (0 when read); on any error mngr holds the defaults, and every error
    // but a missing file shows the reading warning.
    static int load(const std::string& path, CShortCutMngr& mngr, const ShortCutWarning& tell = {});
    bool save() const;
    // 0 or kShortCutWriteFailed (with the writing warning); the file is replaced whole or not at all.
    static int save(const std::string& path, const CShortCutMngr& mngr);
    bool doImport(CShortCutMngr& mngr, const ShortCutFileChooser& choose) const;
    bool doExport(const ShortCutFileChooser& choose) const;

private:
    std::vector<CShortCutObj> m_rows;
    bool active = false;
};
