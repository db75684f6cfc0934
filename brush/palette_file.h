// Colour palettes in four formats chosen by extension: the program's own ".kpl", the text formats
// ".pcs" (lines end with CR) and ".txt" (CR LF), and the colour swatch format ".aco". Colours are
// 32-bit words, blue in the low byte; the fourth byte tells an ".aco" colour's source space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/geometry.h"

enum ePaletteKind : int { pkNone = 0, pkKpl = 1, pkPcs = 2, pkTxt = 3, pkAco = 4 };

// Fourth byte of a colour read from an ".aco" file: the space it was converted from.
enum : uint8_t { kAcoFromRgb = 0, kAcoFromHsb = 1, kAcoFromGrey = 2, kAcoFromCmyk = 3 };

// Grid geometry read from ".kpl" and text palettes is held to these ranges.
inline constexpr int32_t kMinPaletteItem = 8, kMaxPaletteItem = 64;
inline constexpr int32_t kMinPaletteRepeat = 1, kMaxPaletteRepeat = 64;

// The kind of a path's extension, compared without regard to case.
ePaletteKind PaletteKindOfPath(const std::string& path);

// Reads a palette of the given kind: the number of colours kept, 0 or less on failure, each
// failure shown with its message. ".kpl" and text palettes also give the grid (item size: cell
// width and height; repeat size: columns and rows). An ".aco" file with CMYK colours asks whether
// to drop them.
int ReadPalette(const std::string& path, ePaletteKind kind, std::vector<uint32_t>& colours, sSize& itemSize,
                sSize& repeatSize);

bool WriteKplPalette(const std::string& path, const std::vector<uint32_t>& colours, const sSize& itemSize,
                     const sSize& repeatSize);
bool WriteTextPalette(const std::string& path, const std::vector<uint32_t>& colours, const sSize& itemSize,
                      const sSize& repeatSize, bool crlf);
bool WriteAcoSwatches(const std::string& path, const std::vector<uint32_t>& colours);

// The readers on bytes already in memory (the format's own result: -1 for a file that is not of
// the format, else the colours stored); announced receives the count a ".kpl" or ".aco" file
// gives (0 for text).
int ReadKplBytes(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& colours, sSize& itemSize,
                 sSize& repeatSize, int64_t& announced);
int ReadTextPaletteBytes(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& colours, sSize& itemSize,
                         sSize& repeatSize);
// 0 for a version other than 1 (versionError set).
int ReadAcoBytes(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& colours, int64_t& announced,
                 bool& versionError);
