// Byte-exact forms of the system records that event packets embed (fonts, text and glyph metrics,
// time). They are written and read field by field in the sizes the stored formats fix.
#pragma once

#include <cstdint>

#include "base/byte_fields.h"

struct LOGFONTA {  // 60 bytes
  static constexpr size_t kSize = 60;
  int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0;
  uint8_t lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
  void write(EvWriter& w) const;
  void read(EvReader& r);
};

struct LOGFONTW {  // 92 bytes
  static constexpr size_t kSize = 92;
  int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0;
  uint8_t lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  char16_t lfFaceName[32] = {};
  void write(EvWriter& w) const;
  void read(EvReader& r);
};

struct TEXTMETRICW {  // 60 bytes: 57 bytes of fields and 3 bytes of tail padding, written as 0
  static constexpr size_t kSize = 60;
  int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0, tmOverhang = 0;
  int32_t tmDigitizedAspectX = 0, tmDigitizedAspectY = 0;
  char16_t tmFirstChar = 0, tmLastChar = 0, tmDefaultChar = 0, tmBreakChar = 0;
  uint8_t tmItalic = 0, tmUnderlined = 0, tmStruckOut = 0, tmPitchAndFamily = 0, tmCharSet = 0;
  void write(EvWriter& w) const;
  void read(EvReader& r);
};

struct GLYPHMETRICS {  // 20 bytes
  static constexpr size_t kSize = 20;
  uint32_t gmBlackBoxX = 0, gmBlackBoxY = 0;
  int32_t gmptGlyphOriginX = 0, gmptGlyphOriginY = 0;
  int16_t gmCellIncX = 0, gmCellIncY = 0;
  void write(EvWriter& w) const;
  void read(EvReader& r);
};

struct SYSTEMTIME {  // 16 bytes
  static constexpr size_t kSize = 16;
  uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
  uint16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
  void write(EvWriter& w) const;
  void read(EvReader& r);
};

// The current UTC time in the record's form (the day of the week counts from Sunday = 0).
SYSTEMTIME GetSystemTimeUtc();
