#include "platform/virtual_keys.h"

#include <QChar>
#include <QKeySequence>

namespace platform {

namespace {

struct SKeyPair {
    uint16_t vk;
    int qt;
    bool keypad;
};

// Keys outside the runs of letters, digits and function keys. The first row of a virtual key is
// the one it translates to; further rows are other key codes that come from the same key (the
// keypad Enter, the shifted symbols of the United States layout).
constexpr SKeyPair kPairs[] = {
    {vkBack, Qt::Key_Backspace, false},   {vkTab, Qt::Key_Tab, false},           {vkTab, Qt::Key_Backtab, false},
    {vkReturn, Qt::Key_Return, false},    {vkReturn, Qt::Key_Enter, true},       {vkReturn, Qt::Key_Enter, false},
    {vkShift, Qt::Key_Shift, false},      {vkControl, Qt::Key_Control, false},   {vkMenu, Qt::Key_Alt, false},
    {vkPause, Qt::Key_Pause, false},      {vkCapital, Qt::Key_CapsLock, false},  {vkEscape, Qt::Key_Escape, false},
    {vkSpace, Qt::Key_Space, false},      {vkPrior, Qt::Key_PageUp, false},      {vkNext, Qt::Key_PageDown, false},
    {vkEnd, Qt::Key_End, false},          {vkHome, Qt::Key_Home, false},         {vkLeft, Qt::Key_Left, false},
    {vkUp, Qt::Key_Up, false},            {vkRight, Qt::Key_Right, false},       {vkDown, Qt::Key_Down, false},
    {vkSnapshot, Qt::Key_Print, false},   {vkInsert, Qt::Key_Insert, false},     {vkDelete, Qt::Key_Delete, false},
    {vkLWin, Qt::Key_Super_L, false},     {vkRWin, Qt::Key_Super_R, false},      {vkApps, Qt::Key_Menu, false},
    {vkMultiply, Qt::Key_Asterisk, true}, {vkAdd, Qt::Key_Plus, true},           {vkSeparator, Qt::Key_Comma, true},
    {vkSubtract, Qt::Key_Minus, true},    {vkDecimal, Qt::Key_Period, true},     {vkDivide, Qt::Key_Slash, true},
    {vkNumLock, Qt::Key_NumLock, false},  {vkScroll, Qt::Key_ScrollLock, false},
    {vkOem1, Qt::Key_Semicolon, false},   {vkOem1, Qt::Key_Colon, false},
    {vkOemPlus, Qt::Key_Equal, false},    {vkOemPlus, Qt::Key_Plus, false},
    {vkOemComma, Qt::Key_Comma, false},   {vkOemComma, Qt::Key_Less, false},
    {vkOemMinus, Qt::Key_Minus, false},   {vkOemMinus, Qt::Key_Underscore, false},
    {vkOemPeriod, Qt::Key_Period, false}, {vkOemPeriod, Qt::Key_Greater, false},
    {vkOem2, Qt::Key_Slash, false},       {vkOem2, Qt::Key_Question, false},
    {vkOem3, Qt::Key_QuoteLeft, false},   {vkOem3, Qt::Key_AsciiTilde, false},
    {vkOem4, Qt::Key_BracketLeft, false}, {vkOem4, Qt::Key_BraceLeft, false},
    {vkOem5, Qt::Key_Backslash, false},   {vkOem5, Qt::Key_Bar, false},
    {vkOem6, Qt::Key_BracketRight, false},{vkOem6, Qt::Key_BraceRight, false},
    {vkOem7, Qt::Key_Apostrophe, false},  {vkOem7, Qt::Key_QuoteDbl, false},
    // The digits' shifted symbols.
    {0x31, Qt::Key_Exclam, false},        {0x32, Qt::Key_At, false},             {0x33, Qt::Key_NumberSign, false},
    {0x34, Qt::Key_Dollar, false},        {0x35, Qt::Key_Percent, false},        {0x36, Qt::Key_AsciiCircum, false},
    {0x37, Qt::Key_Ampersand, false},     {0x38, Qt::Key_Asterisk, false},       {0x39, Qt::Key_ParenLeft, false},
    {0x30, Qt::Key_ParenRight, false},
};

// The symbol keys by what they type: a row with a shifted character holds for that pair only,
// one without for any key of that unshifted character. The pairs come first, where the same
// character sits on different keys of the United States and the Japanese layouts.
struct SCharKey {
    char32_t plain;
    char32_t shifted;
    uint16_t vk;
};

constexpr SCharKey kCharKeys[] = {
    {U';', U'+', vkOemPlus},  {U'\\', U'_', vkOem102},
    {U';', 0, vkOem1},        {U':', 0, vkOem1},        {U'=', 0, vkOemPlus},     {U',', 0, vkOemComma},
    {U'-', 0, vkOemMinus},    {U'.', 0, vkOemPeriod},   {U'/', 0, vkOem2},        {U'`', 0, vkOem3},
    {U'@', 0, vkOem3},        {U'[', 0, vkOem4},        {U'\\', 0, vkOem5},      {U'\u00A5', 0, vkOem5},
    {U']', 0, vkOem6},        {U'\'', 0, vkOem7},       {U'^', 0, vkOem7},
    // The key beside the left Shift that keyboards of 102 keys and more have.
    {U'<', 0, vkOem102},
};

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

int QtKeyOfChar(char32_t c)
{
    if (c >= U'a' && c <= U'z') return Qt::Key_A + int(c - U'a');
    if (c < 0x10000) return QChar(char16_t(c)).toUpper().unicode();
    return int(c);
}

bool IsOtherScriptChar(char32_t c)
{
    if (c < 0x80 || c > 0x10FFFF) return false;
    // A letter, a vowel sign or a digit of its script; the symbols any script shares are not.
    if (QChar::isDigit(c)) return true;
    return (QChar::isLetter(c) || QChar::isMark(c)) && QChar::script(c) != QChar::Script_Latin &&
           QChar::script(c) != QChar::Script_Common;
}

bool IsLatinLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool IsPairKey(SKeyChars chars)
{
    for (const SCharKey& k : kCharKeys)
        if (k.shifted != 0 && k.plain == chars.plain && k.shifted == chars.shifted) return true;
    return false;
}

uint16_t VirtualKeyFromKey(int qtKey, bool keypad, SKeyChars chars)
{
    // The keypad's keys are the same on every layout.
    const char32_t p = chars.plain;
    if (keypad || p <= U' ' || p == 0x7F) return VirtualKeyFromQt(qtKey, keypad);
    if (p >= U'a' && p <= U'z') return uint16_t(vkA + (p - U'a'));
    if (p >= U'A' && p <= U'Z') return uint16_t(vkA + (p - U'A'));
    if (IsDigit(p)) return uint16_t(vk0 + (p - U'0'));
    for (const SCharKey& k : kCharKeys)
        if (k.plain == p && (k.shifted == 0 || k.shifted == chars.shifted)) return k.vk;
    // A key whose shifted character is a digit is that digit's key, as the number row of layouts
    // that type symbols unshifted there.
    if (IsDigit(chars.shifted)) return uint16_t(vk0 + (chars.shifted - U'0'));
    // Another symbol: its own key on the United States layout, never a digit's (which would be a
    // shifted character's there).
    const uint16_t vk = VirtualKeyFromQt(QtKeyOfChar(p), false);
    return vk >= vk0 && vk <= vk9 ? 0 : vk;
}

uint16_t VirtualKeyFromQt(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return uint16_t(vkA + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return uint16_t((keypad ? vkNumpad0 : vk0) + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return uint16_t(vkF1 + (qtKey - Qt::Key_F1));
    // A keypad key first looks for its keypad row, then for the key of the same symbol.
    for (int pass = 0; pass < 2; ++pass)
        for (const SKeyPair& p : kPairs)
            if (p.qt == qtKey && (pass == 1 || p.keypad == keypad)) return p.vk;
    return 0;
}

bool QtKeyFromVirtualKey(uint16_t vk, int& qtKey, bool& keypad)
{
    keypad = false;
    if (vk >= vkA && vk <= vkZ) {
        qtKey = Qt::Key_A + (vk - vkA);
        return true;
    }
    if (vk >= vk0 && vk <= vk9) {
        qtKey = Qt::Key_0 + (vk - vk0);
        return true;
    }
    if (vk >= vkNumpad0 && vk <= vkNumpad9) {
        qtKey = Qt::Key_0 + (vk - vkNumpad0);
        keypad = true;
        return true;
    }
    if (vk >= vkF1 && vk <= vkF24) {
        qtKey = Qt::Key_F1 + (vk - vkF1);
        return true;
    }
    for (const SKeyPair& p : kPairs)
        if (p.vk == vk) {
            qtKey = p.qt;
            keypad = p.keypad;
            return true;
        }
    return false;
}

std::string VirtualKeyName(uint16_t vk)
{
    int key = 0;
    bool keypad = false;
    if (!QtKeyOnLayout(vk, key, keypad)) return {};
    const QKeyCombination combo(keypad ? Qt::KeypadModifier : Qt::NoModifier, Qt::Key(key));
    return QKeySequence(combo).toString(QKeySequence::NativeText).toStdString();
}

}  // namespace platform
