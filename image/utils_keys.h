// The modifier keys as the core reads them at the moment of a decision. The core has no keyboard:
// the user interface installs the query; without it (headless, playback, tests) no key is held.
#pragma once

#include <cstdint>

// Virtual key codes of the modifiers the core asks about.
inline constexpr int32_t vkShift = 0x10;
inline constexpr int32_t vkControl = 0x11;
inline constexpr int32_t vkMenu = 0x12;  // Alt

using TKeyStateHook = bool (*)(int32_t vk);

// Installs the query; nullptr goes back to "no key held".
void SetKeyStateHook(TKeyStateHook hook);
// True while the key is held.
bool IsKeyDown(int32_t vk);
