/*
 * Checks EvPacketLengthInBuffer, which works out a packet's length from its group, its code and
 * the leading bytes, and answers -1 when it cannot. Small helpers build those leading bytes,
 * mostly zeros with one count patched in. A table covers fixed and counted lengths, and further
 * tests cover count fields that are cut off and image headers whose sizes contradict each other.
 */
#include "events/packet_length.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/byte_fields.h"

namespace {

std::vector<uint8_t> WithU16At(size_t size, size_t at, uint16_t v) {
  std::vector<uint8_t> p(size, 0);
  EvWriter(p).patchU16(at, v);
  return p;
}

std::vector<uint8_t> WithU32At(size_t size, size_t at, uint32_t v) {
  std::vector<uint8_t> p(size, 0);
  EvWriter(p).patchU32(at, v);
  return p;
}

// Lays out the 22 leading bytes of an image packet: width at 2, height at 6, depth at 10, the
// layer header flag at 11, tail length at 12, name length at 16 and pixel bytes at 18. The name
// and pixels belong to the tail and are not built.
std::vector<uint8_t> ImageHeader(int32_t w, int32_t h, uint32_t tail, uint32_t pixelBytes, uint8_t bpp = 32,
                                 uint16_t nameBytes = 0, uint8_t hasHeader = 0) {
  std::vector<uint8_t> p;
  EvWriter wr(p);
  wr.u16(0);
  wr.i32(w);
  wr.i32(h);
  wr.u8(bpp);
  wr.u8(hasHeader);
  wr.u32(tail);
  wr.u16(nameBytes);
  wr.u32(pixelBytes);
  return p;
}

TEST(PacketLength, FixedAndVariableRules) {
  // A count may stand for bytes or for larger items: for 4,81 a count of 5 gives 4 + 5 = 9, while
  // for 4,80 a count of 3 gives 14 + 3 * 8 = 38. A length of 0 is a valid answer, distinct from
  // -1.
  struct Case { int group, code; std::vector<uint8_t> lead; int64_t want; };
  const Case cases[] = {
      {2, 4, {}, 0},
      {2, 8, {}, 28},
      {0, 18, {}, 22},
      {0, 33, WithU16At(2, 0, 10), 12},
      {0, 36, WithU32At(160, 156, 1000), 1160},
      {0, 40, WithU16At(12, 6, 48), 60},
      {0, 44, WithU32At(40, 36, 6), 46},
      {0, 47, WithU16At(234, 227, 16), 250},
      {0, 136, WithU32At(4, 0, 28), 32},
      {0, 1, {}, -1},
      {1, 17, WithU32At(4, 0, 16), 20},
      {4, 80, WithU16At(14, 8, 3), 14 + 24},
      {4, 81, WithU16At(4, 2, 5), 9},
      {5, 0, WithU32At(24, 12, 8), 32},
      {6, 4, WithU16At(4, 2, 2), 20},
      {10, 18, WithU16At(8, 6, 1), 16},
      {13, 2, WithU32At(72, 60, 10), 82},
      {14, 0, WithU16At(22, 16, 4), 26},
      {17, 16, {}, 192},
      {18, 1, {}, 12},
      {17, 0, {}, -1},
      {18, 17, {}, -1},
      {48, 0, {}, 4},
      {48, 1, {}, -1},
      {32, 87, {}, 4},
      {32, 2, {}, -1},
      {38, 99, WithU16At(50, 4, 63), 113},
      {3, 0, {}, -1},
      {255, 255, {}, -1},
  };
  // Only the leading bytes are supplied, so the result can exceed the buffer: 160 bytes yield 1160
  // for 0,36.
  for (const auto& c : cases)
    EXPECT_EQ(EvPacketLengthInBuffer(static_cast<uint8_t>(c.group), static_cast<uint8_t>(c.code),
                                     c.lead.data(), c.lead.size()),
              c.want)
        << c.group << "," << c.code;
}

TEST(PacketLength, UnreadableCountFieldIsAnError) {
  const auto p = WithU32At(160, 156, 1000);
  // The four-byte count starts at 156, so 157 bytes hold just its first byte.
  EXPECT_EQ(EvPacketLengthInBuffer(0, 36, p.data(), 157), -1);
  EXPECT_EQ(EvPacketLengthInBuffer(0, 33, p.data(), 1), -1);
  EXPECT_EQ(EvPacketLengthInBuffer(1, 0, p.data(), 0), -1);
}

TEST(PacketLength, ImagePacketsCrossCheckPixels) {
  // 3 x 2 pixels = 24 bytes, a 4-byte name: tail 28.
  auto good = ImageHeader(3, 2, 28, 24, 32, 4);
  EXPECT_EQ(EvPacketLengthInBuffer(12, 3, good.data(), good.size()), 22 + 28);
  EXPECT_EQ(EvPacketLengthInBuffer(12, 0, good.data(), good.size()), 22 + 28);
  EXPECT_EQ(EvPacketLengthInBuffer(0, 128, good.data(), good.size()), 22 + 28);
  // Each header departs from the good one in its sizes or depth. A tail of 27 is one short of 4 +
  // 24, and 0x10000 * 0x10000 wraps to 0 in 32 bits, which would agree with the announced 0 pixel
  // bytes.
  const std::vector<std::vector<uint8_t>> bad = {
      ImageHeader(3, 2, 28, 20, 32, 4),          // pixel count not width x height
      ImageHeader(3, 2, 27, 24, 32, 4),          // tail cannot hold name and pixels
      ImageHeader(3, 2, 28, 24, 24, 4),          // not 32 bits per pixel
      ImageHeader(-3, -2, 28, 24, 32, 4),        // negative size
      ImageHeader(3, 2, 28 + 71, 24, 32, 4, 1),  // announced layer header does not fit
      ImageHeader(0x10000, 0x10000, 0, 0),       // pixel count overflows 32 bits
  };
  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_EQ(EvPacketLengthInBuffer(12, 1, bad[i].data(), bad[i].size()), -1) << i;
}

}  // namespace
