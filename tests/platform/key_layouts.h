// Keyboard layouts as the X server gives them (its key codes, what each key types without and with
// Shift): a United States keyboard, a Japanese 106/109 keyboard, a Russian one, the digits of an
// Indian (Devanagari) one, and Greek, Hebrew, Thai, German, French and Belgian ones. The keys are
// the ones whose characters differ between them, with letters, digits and the keys only one has,
// and the keys that type something else than the letter or digit whose code they carry. The test
// of the server's layout reads each from a real server and finds these.
#pragma once

#include <memory>
#include <vector>

#include "platform/key_layout.h"

struct SLayoutKey {
    uint32_t code;
    char32_t plain;
    char32_t shifted;
    uint16_t vk;  // the virtual-key code the layout gives the key
};

// Key codes of the X server's evdev keyboard.
enum : uint32_t {
    kCodeGrave = 49, kCode1 = 10, kCode2 = 11, kCode3 = 12, kCode4 = 13, kCode6 = 15, kCode8 = 17, kCode0 = 19,
    kCodeQ = 24, kCodeY = 29, kCodeM = 58, kCodeMinus = 20, kCodeEqual = 21, kCodeW = 25,
    kCodeA = 38, kCodeS = 39, kCodeLBracket = 34, kCodeRBracket = 35, kCodeSemicolon = 47, kCodeApostrophe = 48,
    kCodeBackslash = 51, kCodeZ = 52, kCodeX = 53, kCodeC = 54, kCodeV = 55, kCodeN = 57, kCodeComma = 59,
    kCodePeriod = 60, kCodeSlash = 61,
    kCodeLsgt = 94, kCodeRo = 97, kCodeYen = 132,
};

inline const std::vector<SLayoutKey>& UsKeys()
{
    using namespace platform;
    static const std::vector<SLayoutKey> keys = {
        {kCodeGrave, U'`', U'~', vkOem3},         {kCode2, U'2', U'@', '2'},
        {kCode0, U'0', U')', '0'},                {kCodeMinus, U'-', U'_', vkOemMinus},
        {kCodeEqual, U'=', U'+', vkOemPlus},      {kCodeA, U'a', U'A', 'A'},
        {kCodeLBracket, U'[', U'{', vkOem4},      {kCodeRBracket, U']', U'}', vkOem6},
        {kCodeSemicolon, U';', U':', vkOem1},     {kCodeApostrophe, U'\'', U'"', vkOem7},
        {kCodeBackslash, U'\\', U'|', vkOem5},   {kCodeComma, U',', U'<', vkOemComma},
        {kCodeSlash, U'/', U'?', vkOem2},         {kCodeN, U'n', U'N', 'N'},
        {kCodeZ, U'z', U'Z', 'Z'},                {kCodeW, U'w', U'W', 'W'},
        {kCodeS, U's', U'S', 'S'},                {kCodePeriod, U'.', U'>', vkOemPeriod},
        {kCode1, U'1', U'!', '1'},                {kCode3, U'3', U'#', '3'},
        {kCode4, U'4', U'$', '4'},                {kCode6, U'6', U'^', '6'},
        {kCode8, U'8', U'*', '8'},                {kCodeQ, U'q', U'Q', 'Q'},
        {kCodeM, U'm', U'M', 'M'},                {kCodeY, U'y', U'Y', 'Y'},
        {kCodeX, U'x', U'X', 'X'},                {kCodeC, U'c', U'C', 'C'},
        {kCodeV, U'v', U'V', 'V'},
    };
    return keys;
}

// The code of the key at each of the tests' key codes on a United States keyboard, as the
// server's names of the keys place them: the key beside the left Shift is VK_OEM_102's, the ro
// and yen keys have no place there.
inline uint16_t UsPlaceOf(uint32_t code)
{
    if (code == kCodeLsgt) return platform::vkOem102;
    for (const SLayoutKey& k : UsKeys())
        if (k.code == code) return k.vk;
    return 0;
}

// The Japanese keyboard has the same key codes where its keys stand at the same places: its "@"
// is where the United States "[" is, and so on along the rows; the ro and yen keys are its own.
inline const std::vector<SLayoutKey>& JpKeys()
{
    using namespace platform;
    static const std::vector<SLayoutKey> keys = {
        {kCode2, U'2', U'"', '2'},                {kCode0, U'0', U'~', '0'},
        {kCodeMinus, U'-', U'=', vkOemMinus},     {kCodeEqual, U'^', U'~', vkOem7},
        {kCodeA, U'a', U'A', 'A'},                {kCodeLBracket, U'@', U'`', vkOem3},
        {kCodeRBracket, U'[', U'{', vkOem4},      {kCodeSemicolon, U';', U'+', vkOemPlus},
        {kCodeApostrophe, U':', U'*', vkOem1},    {kCodeBackslash, U']', U'}', vkOem6},
        {kCodeComma, U',', U'<', vkOemComma},     {kCodeSlash, U'/', U'?', vkOem2},
        {kCodeRo, U'\\', U'_', vkOem102},        {kCodeYen, U'\\', U'|', vkOem5},
        // The keymap lists the key of a 105-key keyboard beside the left Shift as well, which a
        // Japanese keyboard does not have.
        {kCodeLsgt, U'<', U'>', vkOem102},
    };
    return keys;
}

// The Russian keyboard types Cyrillic letters where the United States one has its letters and
// some of its symbols, digits on the number row and its own symbols elsewhere: a letter takes the
// code of the key at its place.
inline const std::vector<SLayoutKey>& RuKeys()
{
    using namespace platform;
    static const std::vector<SLayoutKey> keys = {
        {kCodeGrave, U'\u0451', U'\u0401', vkOem3},     {kCode2, U'2', U'"', '2'},
        {kCode0, U'0', U')', '0'},                      {kCodeMinus, U'-', U'_', vkOemMinus},
        {kCodeA, U'\u0444', U'\u0424', 'A'},            {kCodeS, U'\u044B', U'\u042B', 'S'},
        {kCodeN, U'\u0442', U'\u0422', 'N'},            {kCodeZ, U'\u044F', U'\u042F', 'Z'},
        {kCodeX, U'\u0447', U'\u0427', 'X'},            {kCodeC, U'\u0441', U'\u0421', 'C'},
        {kCodeV, U'\u043C', U'\u041C', 'V'},
        {kCodeW, U'\u0446', U'\u0426', 'W'},            {kCodeLBracket, U'\u0445', U'\u0425', vkOem4},
        {kCodeRBracket, U'\u044A', U'\u042A', vkOem6},  {kCodeSemicolon, U'\u0436', U'\u0416', vkOem1},
        {kCodeApostrophe, U'\u044D', U'\u042D', vkOem7}, {kCodeComma, U'\u0431', U'\u0411', vkOemComma},
        {kCodePeriod, U'\u044E', U'\u042E', vkOemPeriod}, {kCodeBackslash, U'\\', U'/', vkOem5},
        {kCodeLsgt, U'/', U'|', vkOem2},
    };
    return keys;
}

// An Indian keyboard's number row types the Devanagari digits: each keeps its digit's code.
inline const std::vector<SLayoutKey>& DevanagariDigitKeys()
{
    static const std::vector<SLayoutKey> keys = {
        {kCode1, U'\u0967', U'\u090D', '1'}, {kCode2, U'\u0968', U'\u0945', '2'}, {kCode0, U'\u0966', U')', '0'},
    };
    return keys;
}

// The Greek keyboard (the layout alone, or its group beside the United States one) types Greek
// letters where the United States one has its letters, save the key of Q, which types ";" and
// ":": a letter key all the same.
inline const std::vector<SLayoutKey>& GreekKeys()
{
    using namespace platform;
    static const std::vector<SLayoutKey> keys = {
        {kCodeQ, U';', U':', 'Q'},                       {kCodeW, U'\u03C2', U'\u03A3', 'W'},
        {kCodeA, U'\u03B1', U'\u0391', 'A'},             {kCodeN, U'\u03BD', U'\u039D', 'N'},
        {kCodeZ, U'\u03B6', U'\u0396', 'Z'},             {kCodeX, U'\u03C7', U'\u03A7', 'X'},
        {kCodeC, U'\u03C8', U'\u03A8', 'C'},             {kCodeV, U'\u03C9', U'\u03A9', 'V'},
        {kCodeApostrophe, U'\'', U'"', vkOem7},          {kCodeSlash, U'/', U'?', vkOem2},
        {kCode2, U'2', U'@', '2'},
    };
    return keys;
}

// The Hebrew group of a keyboard with the United States one first: the keys of Q and W type "/"
// and "'", the Hebrew letters the rest; the symbol keys type other symbols than the United States
// ones, and a Hebrew letter at a symbol key's place takes that place's code.
inline const std::vector<SLayoutKey>& HebrewKeys()
{
    using namespace platform;
    static const std::vector<SLayoutKey> keys = {
        {kCodeQ, U'/', U'Q', 'Q'},                  {kCodeW, U'\'', U'W', 'W'},
        {kCodeA, U'\u05E9', U'A', 'A'},             {kCodeApostrophe, U',', U'"', vkOemComma},
        {kCodeSlash, U'.', U'?', vkOemPeriod},      {kCodeComma, U'\u05EA', U'>', vkOemComma},
    };
    return keys;
}

// The Thai group of a keyboard with the United States one first: the number row types Thai
// letters and "/" and "-", with Thai digits shifted.
inline const std::vector<SLayoutKey>& ThaiKeys()
{
    using namespace platform;
    static const std::vector<SLayoutKey> keys = {
        {kCode1, U'\u0E45', U'+', '1'},             {kCode2, U'/', U'\u0E51', '2'},
        {kCode3, U'-', U'\u0E52', '3'},             {kCodeMinus, U'\u0E02', U'\u0E58', vkOemMinus},
        {kCodeQ, U'\u0E46', U'\u0E50', 'Q'},        {kCodeApostrophe, U'\u0E07', U'.', vkOem7},
    };
    return keys;
}

// The German keyboard has Z and Y changed: each key carries the letter it types.
inline const std::vector<SLayoutKey>& GermanKeys()
{
    static const std::vector<SLayoutKey> keys = {
        {kCodeY, U'z', U'Z', 'Z'}, {kCodeZ, U'y', U'Y', 'Y'}, {kCode2, U'2', U'"', '2'},
    };
    return keys;
}

// The French keyboard: symbols and accented letters unshifted on the number row, the digits
// shifted; A and Q, Z and W change places, M is where the United States ";" is and "," where its
// M is.
inline const std::vector<SLayoutKey>& FrenchKeys()
{
    using namespace platform;
    static const std::vector<SLayoutKey> keys = {
        {kCode1, U'&', U'1', '1'},          {kCode2, U'\u00E9', U'2', '2'},   {kCode3, U'"', U'3', '3'},
        {kCode4, U'\'', U'4', '4'},         {kCode6, U'-', U'6', '6'},        {kCode0, U'\u00E0', U'0', '0'},
        {kCodeQ, U'a', U'A', 'A'},          {kCodeA, U'q', U'Q', 'Q'},        {kCodeW, U'z', U'Z', 'Z'},
        {kCodeZ, U'w', U'W', 'W'},          {kCodeSemicolon, U'm', U'M', 'M'}, {kCodeM, U',', U'?', vkOemComma},
        {kCodeComma, U';', U'.', vkOem1},   {kCodeEqual, U'=', U'+', vkOemPlus},
    };
    return keys;
}

// The Belgian keyboard: the number row as the French one has it but for "§" and "!", and "-"
// beside it.
inline const std::vector<SLayoutKey>& BelgianKeys()
{
    using namespace platform;
    static const std::vector<SLayoutKey> keys = {
        {kCode4, U'\'', U'4', '4'},         {kCode6, U'\u00A7', U'6', '6'},   {kCode8, U'!', U'8', '8'},
        {kCodeEqual, U'-', U'_', vkOemMinus}, {kCodeSlash, U'=', U'+', vkOemPlus}, {kCodeQ, U'a', U'A', 'A'},
        {kCodeSemicolon, U'm', U'M', 'M'},
    };
    return keys;
}

inline std::unique_ptr<platform::TKeyLayout> LayoutOf(const std::vector<SLayoutKey>& keys)
{
    auto layout = std::make_unique<platform::TKeyLayout>();
    // The server's key codes name the yen key whatever the layout.
    layout->setYenKey(kCodeYen);
    for (const SLayoutKey& k : keys) {
        layout->setChars(k.code, 0, {k.plain, k.shifted});
        layout->setUsPlace(k.code, UsPlaceOf(k.code));
    }
    return layout;
}

// A layout in force for the length of a scope, as if the X server had it; the window system's
// comes back at its end.
struct SLayoutInForce {
    explicit SLayoutInForce(const std::vector<SLayoutKey>& keys) { platform::UseKeyLayout(LayoutOf(keys)); }
    ~SLayoutInForce() { platform::UseKeyLayout(nullptr); }
    SLayoutInForce(const SLayoutInForce&) = delete;
    SLayoutInForce& operator=(const SLayoutInForce&) = delete;
};
