// Two keyboard layouts as the X server gives them (its key codes, what each key types without and
// with Shift): a United States keyboard and a Japanese 106/109 keyboard. The keys are the ones
// whose characters differ between the two, with a letter, a digit and the keys only one has. The
// test of the server's layout reads both from a real server and finds these.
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
    kCodeGrave = 49, kCode2 = 11, kCode0 = 19, kCodeMinus = 20, kCodeEqual = 21, kCodeA = 38, kCodeLBracket = 34,
    kCodeRBracket = 35, kCodeSemicolon = 47, kCodeApostrophe = 48, kCodeBackslash = 51, kCodeComma = 59,
    kCodeSlash = 61, kCodeRo = 97, kCodeYen = 132,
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
        {kCodeSlash, U'/', U'?', vkOem2},
    };
    return keys;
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
    };
    return keys;
}

inline std::unique_ptr<platform::TKeyLayout> LayoutOf(const std::vector<SLayoutKey>& keys)
{
    auto layout = std::make_unique<platform::TKeyLayout>();
    for (const SLayoutKey& k : keys) layout->setChars(k.code, 0, {k.plain, k.shifted});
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
