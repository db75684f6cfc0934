/*
 * Turns each system record into its stored bytes and back, and fills a time record from the clock.
 * A write and its read name the same fields in the same order and widths, since nothing in the
 * bytes marks a field; a change to one must be made in the other and in kSize.
 */
#include "aids/win_records.h"

#include <chrono>
#include <ctime>

void LOGFONTA::write(EvWriter& w) const {
  w.i32(lfHeight); w.i32(lfWidth); w.i32(lfEscapement); w.i32(lfOrientation); w.i32(lfWeight);
  w.u8(lfItalic); w.u8(lfUnderline); w.u8(lfStrikeOut); w.u8(lfCharSet);
  w.u8(lfOutPrecision); w.u8(lfClipPrecision); w.u8(lfQuality); w.u8(lfPitchAndFamily);
  // The whole array goes out whatever the name's length, so the record keeps its size: 5*4 + 8 +
  // 32 = 60.
  w.bytes(lfFaceName, 32);
}

void LOGFONTA::read(EvReader& r) {
  lfHeight = r.i32(); lfWidth = r.i32(); lfEscapement = r.i32(); lfOrientation = r.i32(); lfWeight = r.i32();
  lfItalic = r.u8(); lfUnderline = r.u8(); lfStrikeOut = r.u8(); lfCharSet = r.u8();
  lfOutPrecision = r.u8(); lfClipPrecision = r.u8(); lfQuality = r.u8(); lfPitchAndFamily = r.u8();
  r.bytes(lfFaceName, 32);
}

void LOGFONTW::write(EvWriter& w) const {
  w.i32(lfHeight); w.i32(lfWidth); w.i32(lfEscapement); w.i32(lfOrientation); w.i32(lfWeight);
  w.u8(lfItalic); w.u8(lfUnderline); w.u8(lfStrikeOut); w.u8(lfCharSet);
  w.u8(lfOutPrecision); w.u8(lfClipPrecision); w.u8(lfQuality); w.u8(lfPitchAndFamily);
  // One 16-bit unit at a time, all 32 of them: 20 + 8 + 64 = 92 bytes.
  for (char16_t c : lfFaceName) w.u16(c);
}

void LOGFONTW::read(EvReader& r) {
  lfHeight = r.i32(); lfWidth = r.i32(); lfEscapement = r.i32(); lfOrientation = r.i32(); lfWeight = r.i32();
  lfItalic = r.u8(); lfUnderline = r.u8(); lfStrikeOut = r.u8(); lfCharSet = r.u8();
  lfOutPrecision = r.u8(); lfClipPrecision = r.u8(); lfQuality = r.u8(); lfPitchAndFamily = r.u8();
  for (char16_t& c : lfFaceName) c = r.u16();
}

void TEXTMETRICW::write(EvWriter& w) const {
  for (int32_t v : {tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth,
                    tmMaxCharWidth, tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY})
    w.i32(v);
  w.u16(tmFirstChar); w.u16(tmLastChar); w.u16(tmDefaultChar); w.u16(tmBreakChar);
  w.u8(tmItalic); w.u8(tmUnderlined); w.u8(tmStruckOut); w.u8(tmPitchAndFamily); w.u8(tmCharSet);
  // 11*4 + 4*2 + 5 = 57 bytes so far; three more make 60.
  w.zeros(3);
}

void TEXTMETRICW::read(EvReader& r) {
  // Pointers, because a braced list of the fields themselves would hold copies and the values read
  // would be lost.
  for (int32_t* v : {&tmHeight, &tmAscent, &tmDescent, &tmInternalLeading, &tmExternalLeading,
                     &tmAveCharWidth, &tmMaxCharWidth, &tmWeight, &tmOverhang, &tmDigitizedAspectX,
                     &tmDigitizedAspectY})
    *v = r.i32();
  tmFirstChar = r.u16(); tmLastChar = r.u16(); tmDefaultChar = r.u16(); tmBreakChar = r.u16();
  tmItalic = r.u8(); tmUnderlined = r.u8(); tmStruckOut = r.u8(); tmPitchAndFamily = r.u8(); tmCharSet = r.u8();
  // Passes over the padding, so that whatever is read next starts behind the record.
  r.skip(3);
}

void GLYPHMETRICS::write(EvWriter& w) const {
  w.u32(gmBlackBoxX); w.u32(gmBlackBoxY); w.i32(gmptGlyphOriginX); w.i32(gmptGlyphOriginY);
  w.i16(gmCellIncX); w.i16(gmCellIncY);
}

void GLYPHMETRICS::read(EvReader& r) {
  gmBlackBoxX = r.u32(); gmBlackBoxY = r.u32(); gmptGlyphOriginX = r.i32(); gmptGlyphOriginY = r.i32();
  gmCellIncX = r.i16(); gmCellIncY = r.i16();
}

void SYSTEMTIME::write(EvWriter& w) const {
  // The day of the week stands between month and day.
  for (uint16_t v : {wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds}) w.u16(v);
}

void SYSTEMTIME::read(EvReader& r) {
  for (uint16_t* v : {&wYear, &wMonth, &wDayOfWeek, &wDay, &wHour, &wMinute, &wSecond, &wMilliseconds})
    *v = r.u16();
}

SYSTEMTIME GetSystemTimeUtc() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  // Taken from the same clock reading as the seconds, so both describe one moment.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  SYSTEMTIME st;
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
  st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  st.wDay = static_cast<uint16_t>(tm.tm_mday);
  st.wHour = static_cast<uint16_t>(tm.tm_hour);
  st.wMinute = static_cast<uint16_t>(tm.tm_min);
  st.wSecond = static_cast<uint16_t>(tm.tm_sec);
  // Before 1970 the remainder can be negative, and the unsigned cast would turn -1 into 65535.
  st.wMilliseconds = static_cast<uint16_t>(ms < 0 ? 0 : ms);
  return st;
}
