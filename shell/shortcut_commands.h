// The fixed data of the keyboard shortcuts: every command that can carry a key, with the name the
// shortcut dialog shows and the group it is listed in; which command each tool answers to; and
// the 133 bindings of the built-in table. Headless.
#pragma once

#include <cstdint>

#include "brush/tool_model.h"

enum TShortCutMainType : uint8_t { smMenu = 0, smTool = 1, smEtc = 2, smOther = 3 };

enum TShortCutSubType : uint8_t {
    sbFile, sbEdit, sbImage, sbLayer, sbSelect, sbFilter, sbView, sbRuler, sbWindow, sbHelp,
    sbPencil, sbEraser, sbWatorColor, sbAirBrush, sbBlur, sbBurn, sbFillRect, sbFill, sbSelectRect,
    sbMagicWand, sbMoveLayer, sbType, sbRulerEdit, sbCrop, sbSpuit, sbHand, sbZoom, sbExchange,
    sbOther,
};
inline constexpr int kShortCutSubTypeCount = 29;

enum TShortCutErrorType : uint8_t {
    seNone, seNotUseKey, seNotMenuCombination, seNotToolCombination, seDuplication, seFixed, seSameGroup,
    seToolChange,
};

struct SShortCutSet {
    uint16_t command;
    const char* value;
};

// Rows of the command table: row 0 is empty, 1..186 menu commands, 187..229 tool commands,
// 230..254 the other commands.
inline constexpr int kShortCutRows = 255;
inline constexpr int kFirstToolRow = 187;
inline constexpr int kFirstOtherRow = 230;

const SShortCutSet& ShortCutCommand(int row);  // row 0 for a row outside the table
// The rows of one sub type: [first, first + count).
void SubTypeRows(TShortCutSubType sub, int& first, int& count);
// "メニュー", "ツール", "その他"; empty for smOther.
const char* MainTypeName(TShortCutMainType t);
// The group names of the dialog's tree; empty for sbOther.
const char* SubTypeName(TShortCutSubType t);

// The tool palette's kinds list under the tool groups (the commands of the details are the
// palette's, palette/tool_keys.h).
TShortCutSubType ToolKindToSubType(TToolKind kind);

// One binding of the built-in table.
struct SShortCutDefault {
    uint16_t key;
    bool shift, ctrl, alt;
    uint16_t command;
    TShortCutSubType subType;
};
inline constexpr int kShortCutDefaultCount = 133;
const SShortCutDefault* ShortCutDefaults();
// The main type of built-in row i (0-based): the first 66 are menu bindings, the next 40 tool ones.
TShortCutMainType ShortCutDefaultMainType(int i);
