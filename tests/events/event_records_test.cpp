#include "events/event_records.h"

#include <gtest/gtest.h>

#include <random>

#include "events/packet_length.h"

namespace {

// Every record: stored size, a byte-exact round trip of arbitrary bytes, and refusal of every
// truncation.
template <class T>
void CheckRecord(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(T::kSize);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  T rec;
  ASSERT_TRUE(DecodeRecord(bytes.data(), bytes.size(), rec));
  std::vector<uint8_t> again = EncodeRecord(rec);
  ASSERT_EQ(again.size(), T::kSize);
  // Padding and reserved tails are written as zero; all other bytes survive.
  T rec2;
  ASSERT_TRUE(DecodeRecord(again.data(), again.size(), rec2));
  EXPECT_EQ(EncodeRecord(rec2), again);
  for (size_t cut = 0; cut < T::kSize; ++cut) {
    T r;
    EXPECT_FALSE(DecodeRecord(bytes.data(), cut, r)) << cut;
  }
}

TEST(EventRecords, RoundTripAndTruncation) {
  CheckRecord<SEvAppStat>(1);
  CheckRecord<SEvPaperColor>(2);
  CheckRecord<SEvBgColor>(3);
  CheckRecord<SEvGradPos>(4);
  CheckRecord<SEvGradType>(5);
  CheckRecord<SEvTrgtObj>(6);
  CheckRecord<SEvFlags>(7);
  CheckRecord<SEvPenAttr>(8);
  CheckRecord<SEvPenSize>(9);
  CheckRecord<SEvPenEffect>(10);
  CheckRecord<SEvFontAttrA>(11);
  CheckRecord<SEvFontAttr>(12);
  CheckRecord<SEvToneID>(13);
  CheckRecord<SEvPenShapeID>(14);
  CheckRecord<SEvTextData>(15);
  CheckRecord<SEvPenMap>(16);
  CheckRecord<SEvPenColor>(17);
  CheckRecord<SEvPenParam>(18);
  CheckRecord<SEvPenEngineAttr>(19);
  CheckRecord<SEvPenRenderMode>(20);
  CheckRecord<SEvPenRenderParam>(21);
  CheckRecord<SEvPenRenderOpt>(22);
  CheckRecord<SEvPen4StrokeParam>(23);
  CheckRecord<SEvPen5StrokeParam>(24);
  CheckRecord<SEvRulerAttr>(25);
  CheckRecord<SEvInfoSysTime>(26);
  CheckRecord<SEvStrokeTarget>(27);
  CheckRecord<SEvFilterComplex>(28);
  CheckRecord<SEvTextOutLineData>(29);
  CheckRecord<SEvStrokePoint>(30);
  CheckRecord<SEvCharRecord>(31);
}

TEST(EventRecords, FieldPlacesOfEmbeddedSystemRecords) {
  SEvFontAttr fa;
  fa.lfont.lfHeight = -16;
  fa.lfont.lfCharSet = 128;
  fa.lfont.lfFaceName[0] = u'M';
  fa.spacing = 0x0102;
  auto b = EncodeRecord(fa);
  EXPECT_EQ(b[0], 0xF0);
  EXPECT_EQ(b[0 + 23], 128);  // lfCharSet
  EXPECT_EQ(b[28], 'M');      // face name starts at 28, UTF-16
  EXPECT_EQ(b[29], 0);
  EXPECT_EQ(b[92], 0x02);     // spacing right after the 92-byte font

  SEvCharRecord ch;
  ch.ch = 0x3042;
  ch.faceLen = 3;
  ch.tm.tmCharSet = 0x80;
  ch.gm.gmCellIncY = -2;
  ch.kerning = 7;
  ch.color = 0xAABBCCDD;
  ch.outlineBytes = 32;
  b = EncodeRecord(ch);
  EXPECT_EQ(b[0], 0x42);
  EXPECT_EQ(b[1], 0x30);
  EXPECT_EQ(b[2], 3);
  EXPECT_EQ(b[131 + 56], 0x80);  // TEXTMETRICW's character set, then 3 padding bytes
  EXPECT_EQ(b[191 + 18], 0xFE);  // GLYPHMETRICS cell increment y
  EXPECT_EQ(b[211], 7);
  EXPECT_EQ(b[223], 0xDD);
  EXPECT_EQ(b[227], 32);
  // The length rule of the character packet reads the outline count where the record puts it.
  EXPECT_EQ(EvPacketLengthInBuffer(0, 47, b.data(), b.size()), 234 + 32);

  SEvInfoSysTime t;
  t.time.wYear = 2024;
  t.time.wMilliseconds = 999;
  b = EncodeRecord(t);
  EXPECT_EQ(b[0] | (b[1] << 8), 2024);
  EXPECT_EQ(b[14] | (b[15] << 8), 999);
}

}  // namespace
