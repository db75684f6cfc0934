// Keyboard layouts as the X server gives them (its key codes, what each key types without and with
// Shift): a United States keyboard, a Japanese 106/109 keyboard, a Russian one and the digits of
// an Indian (Devanagari) one. The keys are the ones whose characters differ between them, with
// letters, digits and the keys only one has. The test of the server's layout reads each from a
// real server and finds these.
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
    kCodeGrave = 49, kCode1 = 10, kCode2 = 11, kCode0 = 19, kCodeMinus = 20, kCodeEqual = 21, kCodeW = 25,
    kCodeA = 38, kCodeS = 39, kCodeLBracket = 34, kCodeRBracket = 35, kCodeSemicolon = 47, kCodeApostrophe = 48,
    kCodeBackslash = 51, kCodeZ = 52, kCodeN = 57, kCodeComma = 59, kCodePeriod = 60, kCodeSlash = 61,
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
        {kCode1, U'1', U'!', '1'},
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

inline std::unique_ptr<platform::TKeyLayout> LayoutOf(const std::vector<SLayoutKey>& keys)
{
    auto layout = std::make_unique<platform::TKeyLayout>();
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
