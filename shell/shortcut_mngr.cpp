/*
 * Keeps an ordered list of key bindings with lookups both ways, checks of a proposed key, stepping
 * through tools that share a key, and storage as XML. Lookups take the first matching row, so the
 * order of m_rows matters. load() reads rows without their main and sub types, and setType() must
 * then derive these from the command table before the calls that depend on them work; a failed
 * load leaves the built-in bindings instead. makeViewList() produces a list that covers every
 * known command, bound or not, and save() leaves unbound rows out again.
 */
#include "shell/shortcut_mngr.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/profile.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "platform/atomic_output.h"
#include "platform/virtual_keys.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr char kFileName[] = "keyConfig.ksl";
// What the file's warnings call it.
constexpr char kFileWord[] = "ショートカット集";

bool IsModifierKey(uint16_t key) { return key >= vkShift && key <= vkMenu; }
bool IsLetter(uint16_t key) { return key >= vkA && key <= vkZ; }
bool IsFunctionKey(uint16_t key) { return key >= vkF1 && key <= vkF12; }

// A number as the file writes one: decimal digits, a minus sign allowed. One too large for any
// field is kept as kBeyondAnyField, which no range accepts.
constexpr long kBeyondAnyField = 1L << 40;

// Reads the whole string or fails, and writes out only on success. An empty text, a lone minus, a
// plus sign or a blank all fail, and load then treats the file as damaged; a well-formed number
// that is merely out of range, such as -5 or 70000, succeeds here and costs load only that one
// row.
bool ParseDecimal(const char* s, long& out)
{
    if (!s || !*s) return false;
    const bool negative = *s == '-';
    const char* p = negative ? s + 1 : s;
    if (!*p) return false;
    long v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        // Capping at each digit, not after the loop, keeps the next v * 10 small, so a long run of
        // digits cannot overflow.
        v = std::min(v * 10 + (*p - '0'), kBeyondAnyField);
    }
    out = negative ? -v : v;
    return true;
}

// Accepts exactly the two texts that BoolText writes. Lower-case true, 1 or an absent attribute,
// whose value pugixml gives as an empty string, fails and leaves out as it was.
bool ParseBool(const char* s, bool& out)
{
    const std::string t = s ? s : "";
    if (t == "True") out = true;
    else if (t == "False") out = false;
    else return false;
    return true;
}

const char* BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace

CShortCutMngr::CShortCutMngr() : shortCutPath((fs::path(AppProfile().presetPath) / kFileName).string()) {}

int CShortCutMngr::reset()
{
    const int n = count();
    m_rows.clear();
    return n;
}

void CShortCutMngr::setObj(int idx, const CShortCutObj& obj)
{
    if (isValid(idx)) m_rows[size_t(idx)] = obj;
}

bool CShortCutMngr::copyObj(int idx, CShortCutObj& obj) const
{
    if (!isValid(idx)) return false;
    obj = m_rows[size_t(idx)];
    return true;
}

// A command with several bindings gives the first in row order. The pointer leads into m_rows, so
// it must not be kept over a call that inserts, deletes or clears rows; null means the command has
// no row.
const CShortCutObj* CShortCutMngr::getObjByCommand(uint16_t command) const
{
    for (const CShortCutObj& o : m_rows)
        if (o.FCommand == command) return &o;
    return nullptr;
}

int CShortCutMngr::insertObj(int idx, const CShortCutObj& obj)
{
    // An idx equal to count() is allowed and appends, which is how load and initShortCutAll add
    // their rows through setData.
    if (idx < 0 || idx > count()) return -1;
    m_rows.insert(m_rows.begin() + idx, obj);
    return idx;
}

void CShortCutMngr::deleteObj(int idx)
{
    if (isValid(idx)) m_rows.erase(m_rows.begin() + idx);
}

int CShortCutMngr::setData(int idx, TShortCutMainType mtype, TShortCutSubType stype, uint16_t command,
                           uint16_t key, bool shift, bool ctrl, bool alt, bool delFlag)
{
    // Only modifier keys are refused; key 0 passes and makes a row without a key. load ignores the
    // -1, so a file row with a modifier as its key is dropped silently.
    if (IsModifierKey(key)) return -1;
    CShortCutObj o;
    o.FMainType = mtype;
    o.FSubType = stype;
    o.FCommand = command;
    o.FKey = key;
    o.FShift = shift;
    o.FCtrl = ctrl;
    o.FAlt = alt;
    o.FDeleteFlag = delFlag;
    return insertObj(idx, o);
}

bool CShortCutMngr::setKey(int idx, uint16_t key, bool shift, bool ctrl, bool alt)
{
    if (!isValid(idx) || IsModifierKey(key)) return false;
    CShortCutObj& o = m_rows[size_t(idx)];
    o.FKey = key;
    o.FShift = shift;
    o.FCtrl = ctrl;
    o.FAlt = alt;
    // A row given a new key is in use again, so an earlier deletion mark is lifted; otherwise
    // copyAll with skipDeleted would drop the new binding.
    o.FDeleteFlag = false;
    return true;
}

void CShortCutMngr::setCommand(int idx, uint16_t command)
{
    if (isValid(idx)) m_rows[size_t(idx)].FCommand = command;
}

uint16_t CShortCutMngr::getCommand(int idx) const { return isValid(idx) ? m_rows[size_t(idx)].FCommand : 0; }

uint16_t CShortCutMngr::getKey(int idx) const { return isValid(idx) ? m_rows[size_t(idx)].FKey : 0; }

void CShortCutMngr::setDeleteFlag(int idx, bool flag)
{
    if (isValid(idx)) m_rows[size_t(idx)].FDeleteFlag = flag;
}

// ---- the command table ----

TShortCutMainType CShortCutMngr::getMainType(int row)
{
    // Takes a row of the command table, not a command id: id 512 stands in row 187 and is a tool,
    // while 512 passed as a row gives smOther.
    if (row >= 1 && row < kFirstToolRow) return smMenu;
    if (row >= kFirstToolRow && row < kFirstOtherRow) return smTool;
    if (row >= kFirstOtherRow && row < kShortCutRows) return smEtc;
    return smOther;
}

TShortCutSubType CShortCutMngr::getSubType(int row)
{
    for (int s = 0; s < sbOther; ++s) {
        int first, n;
        SubTypeRows(TShortCutSubType(s), first, n);
        if (row >= first && row < first + n) return TShortCutSubType(s);
    }
    return sbOther;
}

int CShortCutMngr::commandRow(uint16_t command)
{
    for (int r = 1; r < kShortCutRows; ++r)
        if (ShortCutCommand(r).command == command) return r;
    return 0;
}

uint16_t CShortCutMngr::getCommandFromName(const std::string& name)
{
    // The first row with the name wins: ぼかし gives 171 from the filter menu, not the tool 576.
    // Starting past row 0 makes an empty name come out as 0, not found.
    for (int r = 1; r < kShortCutRows; ++r)
        if (name == ShortCutCommand(r).value) return ShortCutCommand(r).command;
    return 0;
}

// Despite its name this overload returns the command's display name, not a key. The main type
// derived from the table row must agree with the one asked for, so a binding still marked smOther
// after load gets an empty text until setType has run.
std::string CShortCutMngr::getKey(TShortCutMainType mainType, TShortCutSubType subType, uint16_t command)
{
    for (int r = 1; r < kShortCutRows; ++r) {
        if (ShortCutCommand(r).command != command || getMainType(r) != mainType) continue;
        if (mainType == smMenu && getSubType(r) != subType) continue;
        return ShortCutCommand(r).value;
    }
    return {};
}

std::string CShortCutMngr::getCommandString(TShortCutMainType mainType, TShortCutSubType subType, int idx) const
{
    return getKey(mainType, subType, getCommand(idx));
}

// ---- lookups ----

bool CShortCutMngr::getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const
{
    // All four parts must match exactly, so Ctrl+A does not answer to A. When tools share a key
    // the first row wins: with the built-in bindings A gives 512, and getNextTool can step on from
    // there.
    for (const CShortCutObj& o : m_rows)
        if (o.FKey == key && o.FShift == shift && o.FCtrl == ctrl && o.FAlt == alt) {
            command = o.FCommand;
            return true;
        }
    command = 0;
    return false;
}

bool CShortCutMngr::getKey(uint16_t command, uint16_t& key, bool& shift) const
{
    const CShortCutObj* o = getObjByCommand(command);
    if (!o) return false;
    key = o->FKey;
    shift = o->FShift;
    return true;
}

SShortCutShift CShortCutMngr::getshiftState(int idx) const
{
    SShortCutShift s;
    if (const CShortCutObj* o = getObj(idx)) {
        s.shift = o->FShift;
        s.alt = o->FAlt;
        s.ctrl = o->FCtrl;
    }
    return s;
}

std::string CShortCutMngr::getShiftStateStirng(bool shift, bool ctrl, bool alt)
{
    std::string s;
    if (shift) s += "Shift+";
    if (ctrl) s += "Ctrl+";
    if (alt) s += "Alt+";
    return s;
}

std::string CShortCutMngr::getKeyString(int idx) const
{
    const CShortCutObj* o = getObj(idx);
    if (!o || o->FKey == 0) return {};
    return getShiftStateStirng(o->FShift, o->FCtrl, o->FAlt) + VirtualKeyName(o->FKey);
}

std::string CShortCutMngr::getShortCutText(uint16_t key, bool shift, bool ctrl, bool alt)
{
    const std::string prefix = getShiftStateStirng(shift, ctrl, alt);
    if (key == vkReturn || key == vkEscape || IsModifierKey(key)) return prefix;
    return prefix + VirtualKeyName(key);
}

std::string CShortCutMngr::getDuplicateString(const CShortCutObj& obj) const
{
    std::string s = std::string("[") + MainTypeName(obj.FMainType) + "] - ";
    if (obj.FMainType == smMenu) s += std::string("[") + SubTypeName(obj.FSubType) + "] - ";
    return s + "[" + getKey(obj.FMainType, obj.FSubType, obj.FCommand) + "]";
}

int CShortCutMngr::getCount(uint16_t key) const
{
    int n = 0;
    for (const CShortCutObj& o : m_rows) n += o.FKey == key;
    return n;
}

bool CShortCutMngr::checkSameObj(int idx, const CShortCutObj& obj) const
{
    const CShortCutObj* o = getObj(idx);
    return o && o->FKey == obj.FKey && o->FShift == obj.FShift && o->FCtrl == obj.FCtrl && o->FAlt == obj.FAlt;
}

bool CShortCutMngr::isSameCommand(uint16_t command) const
{
    int n = 0;
    for (const CShortCutObj& o : m_rows) n += o.FCommand == command;
    return n > 1;
}

// Goes by key combination, not by command: the row at idx keeps its key and every other row with
// the same key and flags loses it. Those rows stay in the list with their command, now unbound, so
// indexes held by the caller remain right.
void CShortCutMngr::deleteSameCommand(int idx)
{
    if (!isValid(idx)) return;
    const CShortCutObj ref = m_rows[size_t(idx)];
    for (int i = 0; i < count(); ++i) {
        if (i == idx || !checkSameObj(i, ref)) continue;
        CShortCutObj& o = m_rows[size_t(i)];
        o.FKey = 0;
        o.FShift = o.FCtrl = o.FAlt = false;
    }
}

void CShortCutMngr::setType()
{
    for (CShortCutObj& o : m_rows) {
        // Rows that already have both types are left alone. An smEtc row has sbOther by rule, so
        // it is looked up again on each call, with the same result.
        if (o.FMainType != smOther && o.FSubType != sbOther) continue;
        const int row = commandRow(o.FCommand);
        if (row == 0) continue;
        o.FMainType = getMainType(row);
        o.FSubType = getSubType(row);
    }
}

void CShortCutMngr::makeViewList(CShortCutMngr& dst) const
{
    // dst must be another object, since clearing it would empty the source as well.
    dst.m_rows.clear();
    for (int r = 1; r < kShortCutRows; ++r) {
        const uint16_t command = ShortCutCommand(r).command;
        bool any = false;
        // One pass over the bindings for each command puts the result in table order. A command
        // with three bindings, as 208 has by default, gives three rows; a binding whose command is
        // not in the table appears nowhere.
        for (const CShortCutObj& o : m_rows) {
            if (o.FCommand != command) continue;
            CShortCutObj c = o;
            if (c.FMainType == smOther || c.FSubType == sbOther) {
                c.FMainType = getMainType(r);
                c.FSubType = getSubType(r);
            }
            c.FDeleteFlag = false;
            dst.m_rows.push_back(c);
            any = true;
        }
        if (!any) {
            CShortCutObj c;
            c.FMainType = getMainType(r);
            c.FSubType = getSubType(r);
            c.FCommand = command;
            dst.m_rows.push_back(c);
        }
    }
}

void CShortCutMngr::copyAll(const CShortCutMngr& src, bool skipDeleted)
{
    // Copying a list onto itself would otherwise clear the rows before they are read.
    if (&src == this) return;
    m_rows.clear();
    for (const CShortCutObj& o : src.m_rows) {
        if (skipDeleted && o.FDeleteFlag) continue;
        CShortCutObj c = o;
        c.FDeleteFlag = false;
        m_rows.push_back(c);
    }
}

// ---- tools ----

TToolDetail CShortCutMngr::getNextTool(TToolKind kind, TToolDetail detail) const
{
    if (m_rows.empty()) return detail;
    const TShortCutSubType sub = ToolKindToSubType(kind);
    const uint16_t command = ToolDetailToCommand(detail);
    const uint16_t key = getKeyByToolDetail(detail);
    // A tool without a key has no companions to step to.
    if (key == 0) return detail;
    // The ring holds the commands of the same group on the same key, in row order. After load the
    // rows still have sbOther, so setType has to run first; without it a tool's companions are not
    // found and the tool stays as it is.
    std::vector<uint16_t> ring;
    for (const CShortCutObj& o : m_rows)
        if (o.FSubType == sub && o.FKey == key) ring.push_back(o.FCommand);
    if (ring.size() <= 1) return detail;
    size_t at = 0;
    while (at < ring.size() && ring[at] != command) ++at;
    // The remainder closes the circle: with 512, 513 and 514 on A, the tool at 514 has at = 2, and
    // (2 + 1) % 3 = 0 leads back to 512. If the present command is not in the ring, the first
    // member is taken.
    const uint16_t next = at < ring.size() ? ring[(at + 1) % ring.size()] : ring.front();
    return getToolDetail(next);
}

TToolDetail CShortCutMngr::getToolDetail(uint16_t group)
{
    TToolDetail d;
    return ToolDetailOfCommand(group, d) ? d : tdPencil5;
}

uint16_t CShortCutMngr::getKeyByToolDetail(TToolDetail detail) const
{
    const CShortCutObj* o = getObjByCommand(ToolDetailToCommand(detail));
    return o ? o->FKey : 0;
}

// ---- checks ----

TShortCutErrorType CShortCutMngr::checkExceptionError(uint16_t key) const
{
    // checkError passes the key the selected row has now, not the new one, so a row bound to
    // Enter, such as 225 by default, keeps it.
    return key == vkReturn ? seFixed : seNone;
}

TShortCutErrorType CShortCutMngr::checkVirtualKey(uint16_t key)
{
    // The ranges rest on the order of the virtual key codes. vkPrior to vkHome takes in Page Up,
    // Page Down, End and Home but not the arrows that follow, and vkDivide to vkF12 joins the
    // divide key to F1 through F12, its direct neighbours. Key 0 fails as well.
    const bool ok = key == vkBack || key == vkReturn || IsModifierKey(key) || key == vkEscape ||
                    (key >= vkPrior && key <= vkHome) || key == vkInsert || key == vkDelete ||
                    (key >= vk0 && key <= vk9) || IsLetter(key) || (key >= vkNumpad0 && key <= vkAdd) ||
                    key == vkSubtract || (key >= vkDivide && key <= vkF12) || (key >= vkOem1 && key <= vkOem102);
    return ok ? seNone : seNotUseKey;
}

TShortCutErrorType CShortCutMngr::checkCombination(const CShortCutObj& obj)
{
    const uint16_t key = obj.FKey;
    if (key == vkReturn || key == vkEscape || IsModifierKey(key)) return seNone;
    const bool anyModifier = obj.FShift || obj.FCtrl || obj.FAlt;
    if (obj.FMainType == smMenu && !anyModifier && key != vkInsert && key != vkDelete && !IsFunctionKey(key))
        return seNotMenuCombination;
    if (obj.FMainType == smTool) return IsLetter(key) && !anyModifier ? seNone : seNotToolCombination;
    // Reached by menu rows with a modifier or a special key, and by the other commands. Shift+A is
    // refused, Shift+Ctrl+A is not.
    if (obj.FShift && IsLetter(key) && !obj.FCtrl && !obj.FAlt) return seToolChange;
    return seNone;
}

TShortCutErrorType CShortCutMngr::checkDuplication(const CShortCutObj& obj, int& idx) const
{
    const uint16_t key = obj.FKey;
    if (key == vkReturn || key == vkEscape || IsModifierKey(key)) return seNone;
    for (int i = 0; i < count(); ++i) {
        const CShortCutObj& o = m_rows[size_t(i)];
        // The deletion flags must agree too, so a row marked deleted does not block its key for a
        // live one.
        if (o.FKey != key || o.FShift != obj.FShift || o.FCtrl != obj.FCtrl || o.FAlt != obj.FAlt ||
            o.FDeleteFlag != obj.FDeleteFlag)
            continue;
        // The tools of one group may share their key: pressing it again steps through them.
        if (obj.FMainType == smTool && o.FSubType == obj.FSubType) continue;
        idx = i;
        // idx now names the row in the way, for getErrorString to describe. The same command
        // already on this combination gives seSameGroup, a different one seDuplication.
        return o.FCommand == obj.FCommand ? seSameGroup : seDuplication;
    }
    return seNone;
}

TShortCutErrorType CShortCutMngr::checkError(const CShortCutObj& obj, int selIdx, int& dupIdx, bool chkExp) const
{
    // 0 is also a real row number, so dupIdx means something only with seDuplication or
    // seSameGroup. The first failing check decides the result and the later ones are skipped.
    dupIdx = 0;
    TShortCutErrorType e = seNone;
    if (chkExp) e = checkExceptionError(getKey(selIdx));
    if (e == seNone) e = checkVirtualKey(obj.FKey);
    if (e == seNone) e = checkCombination(obj);
    if (e == seNone) e = checkDuplication(obj, dupIdx);
    return e;
}

std::string CShortCutMngr::getErrorString(uint16_t key, bool shift, bool ctrl, bool alt, TShortCutErrorType err,
                                          int idx) const
{
    const std::string name = VirtualKeyName(key);
    if (err == seNone || name.empty()) return {};
    const std::string combo = getShiftStateStirng(shift, ctrl, alt) + name;
    switch (err) {
        case seNotUseKey: return "押されたキーはショートカットとして使用できません。";
        case seNotMenuCombination:
            return FormatText("%s は無効です。\rこのキーには Ctrl / Shift / Alt が必要です。\r"
                              "また、このショートカットにはファンクションキー / Insert / Delete が使用できます。",
                              combo.c_str());
        case seNotToolCombination:
            return FormatText("%s は無効です。\rツールのショートカットはA～Zのみ使用可能です。", combo.c_str());
        case seDuplication: {
            const CShortCutObj* o = getObj(idx);
            const std::string dup = o ? getDuplicateString(*o) : std::string();
            return FormatText("%s は既に使用されています。\r\r重複先：\r%s", combo.c_str(), dup.c_str());
        }
        case seFixed: return "このショートカットキーは変更できません。";
        case seSameGroup: return FormatText("%s は同じコマンドで既に使用されています。", combo.c_str());
        case seToolChange: return "Shift + A-Z はツール切り替えで使用されています。";
        default: return {};
    }
}

// ---- defaults and the file ----

void CShortCutMngr::initShortCutAll()
{
    // The built-in rows are appended in table order, which the first-match lookups and getNextTool
    // depend on. Unlike load this sets both types, so setType is not needed afterwards.
    m_rows.clear();
    const SShortCutDefault* d = ShortCutDefaults();
    for (int i = 0; i < kShortCutDefaultCount; ++i)
        setData(count(), ShortCutDefaultMainType(i), d[i].subType, d[i].command, d[i].key, d[i].shift, d[i].ctrl,
                d[i].alt, false);
}

int CShortCutMngr::load(const std::string& path, CShortCutMngr& mngr, const ShortCutWarning& tell)
{
    mngr.freeAll();
    int rc = 0, cause = 0;
    std::error_code ec;
    const fs::file_type type = fs::status(path, ec).type();
    // Tested before ec, since a missing file can also set the error code and would then be
    // reported as a read failure.
    if (type == fs::file_type::not_found) {
        rc = kShortCutFileMissing;
    } else if (!ec && type != fs::file_type::regular) {
        // Never opened: a named pipe would hold the start for ever, a device be read without end.
        rc = kShortCutReadFailed;
        cause = type == fs::file_type::directory ? EISDIR : platform::kNotAFileTarget;
    } else if (ec) {
        // A folder on the way the user may not enter or read hides a file that may well be there.
        rc = kShortCutReadFailed;
        cause = ec.value();
    } else {
        pugi::xml_document doc;
        // Cleared so that a value left by an earlier call cannot be taken for the cause of this
        // failure.
        errno = 0;
        const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
        // Only a file that would not open or be read has a cause in the system's words.
        if (parsed.status == pugi::status_file_not_found || parsed.status == pugi::status_io_error) cause = errno;
        const pugi::xml_node root = doc.document_element();
        // A well-formed file whose root has no children is accepted and gives an empty list, not
        // the defaults.
        if (!parsed || !root) rc = kShortCutReadFailed;
        for (pugi::xml_node e = root.first_child(); rc == 0 && e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element) continue;
            // Every value is checked before it is believed: a key and a command are numbers, a flag
            // one of the two texts the file is written with; a file that says otherwise is damaged.
            long command = 0, key = 0;
            bool shift = false, ctrl = false, alt = false;
            if (!ParseDecimal(e.attribute("Command").value(), command) ||
                !ParseDecimal(e.attribute("Key").value(), key) ||
                !ParseBool(e.attribute("Shift").value(), shift) || !ParseBool(e.attribute("Ctrl").value(), ctrl) ||
                !ParseBool(e.attribute("Alt").value(), alt)) {
                rc = kShortCutReadFailed;
                break;
            }
            // A row for a command this table does not know (a later version's, say) or for no key
            // of the keyboard binds nothing here: it is passed over, and the person's other
            // bindings stand.
            if (command < 1 || command > 0xFFFF || CShortCutMngr::commandRow(uint16_t(command)) == 0 || key < 1 ||
                key > 254)
                continue;
            mngr.setData(mngr.count(), smOther, sbOther, uint16_t(command), uint16_t(key), shift, ctrl, alt, false);
        }
    }
    if (rc != 0) {
        // Throws away the rows read before the damage, so the list ends up with either the file's
        // bindings or the built-in ones, not a mixture.
        mngr.initShortCutAll();
        if (rc != kShortCutFileMissing) {
            const std::string text =
                FileFailureText(rsLoadFailedFmt, kFileWord, rc, path, FileFailureWords(path, cause));
            if (tell)
                tell(text);
            else
                ShowWarningMessage(text);
        }
    }
    return rc;
}

bool CShortCutMngr::load(const ShortCutWarning& tell)
{
    const int rc = load(shortCutPath, *this, tell);
    // A missing file has left the built-in bindings and no message, so it counts as success here;
    // the other failures have already been reported.
    return rc == 0 || rc == kShortCutFileMissing;
}

int CShortCutMngr::save(const std::string& path, const CShortCutMngr& mngr)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("ShortCuts");
    for (const CShortCutObj& o : mngr.m_rows) {
        // Unbound rows are not written. After the next load such a command has no row, and
        // makeViewList supplies one.
        if (o.FKey == 0 && !o.FShift && !o.FCtrl && !o.FAlt) continue;
        pugi::xml_node e = root.append_child("ShortCut");
        e.append_attribute("Command") = unsigned(o.FCommand);
        e.append_attribute("Key") = unsigned(o.FKey);
        e.append_attribute("Shift") = BoolText(o.FShift);
        e.append_attribute("Ctrl") = BoolText(o.FCtrl);
        e.append_attribute("Alt") = BoolText(o.FAlt);
    }
    std::ostringstream text;
    doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string bytes = text.str();
    const bool ok = platform::WriteAtomically(path, [&bytes](const std::string& fresh) {
        std::ofstream f(fresh, std::ios::binary | std::ios::trunc);
        // The flush forces buffered bytes out, so a write error such as a full disk shows in the
        // result and does not pass unnoticed when f is closed.
        return f && f.write(bytes.data(), std::streamsize(bytes.size())) && f.flush();
    });
    if (!ok) {
        ShowWarningMessage(
            FileFailureText(rsSaveFailedFmt, kFileWord, kShortCutWriteFailed, path, FileFailureWords(path, errno)));
        return kShortCutWriteFailed;
    }
    return 0;
}

bool CShortCutMngr::save() const
{
    std::error_code ec;
    const fs::path folder = fs::path(shortCutPath).parent_path();
    // The error code is not examined: if the folder cannot be made, the write that follows fails
    // and is reported there.
    if (!folder.empty()) fs::create_directories(folder, ec);
    return save(shortCutPath, *this) == 0;
}

bool CShortCutMngr::doImport(CShortCutMngr& mngr, const ShortCutFileChooser& choose) const
{
    mngr.freeAll();
    std::string path;
    const std::string folder = fs::path(shortCutPath).parent_path().string();
    if (!choose || !choose(path, ofShortCutR, fs::path(shortCutPath).filename().string(), folder)) return false;
    // Stricter than the member load(): a missing file also returns false. A failed load leaves the
    // built-in bindings in mngr, so the caller has to go by the result, not by whether the list
    // has rows.
    return load(path, mngr) == 0;
}

bool CShortCutMngr::doExport(const ShortCutFileChooser& choose) const
{
    std::string path;
    const std::string folder = fs::path(shortCutPath).parent_path().string();
    if (!choose || !choose(path, ofShortCutW, fs::path(shortCutPath).filename().string(), folder)) return false;
    return save(path, *this) == 0;
}
