// Layout flags of a text drawing (the screen image's and the controls' alike), with the meanings
// the program gives them.
#pragma once

#include <cstdint>

inline constexpr uint32_t kDT_LEFT = 0x0000;
inline constexpr uint32_t kDT_CENTER = 0x0001;
inline constexpr uint32_t kDT_RIGHT = 0x0002;
inline constexpr uint32_t kDT_VCENTER = 0x0004;
inline constexpr uint32_t kDT_BOTTOM = 0x0008;
inline constexpr uint32_t kDT_WORDBREAK = 0x0010;
inline constexpr uint32_t kDT_SINGLELINE = 0x0020;
inline constexpr uint32_t kDT_CALCRECT = 0x0400;
inline constexpr uint32_t kDT_NOPREFIX = 0x0800;
inline constexpr uint32_t kDT_PATH_ELLIPSIS = 0x4000;
inline constexpr uint32_t kDT_END_ELLIPSIS = 0x8000;
// The screen image's default: one right-aligned, vertically centred line ending in an ellipsis
// when it does not fit.
inline constexpr uint32_t kDT_DefaultImageText = kDT_RIGHT | kDT_VCENTER | kDT_SINGLELINE | kDT_END_ELLIPSIS;
