/*
 * Works out how many payload bytes follow a packet's two-byte header, from its group and code and,
 * where the size varies, from a count inside the payload. RuleFor picks a LengthRule, through a
 * helper for the larger groups, and EvPacketLength applies it. Payload bytes are reached through a
 * peek callback, so the same rules serve a segmented stream and a flat buffer. A result of -1
 * means an unknown code, an unreadable field or an inconsistent image header, while 0 is a valid
 * length.
 */
#include "events/packet_length.h"

#include <cstring>

#include "base/byte_fields.h"

namespace {

// Payload = fixed + (count field at fieldOfs, fieldWidth bytes) x mul; fieldWidth 0: no field.
struct LengthRule {
  uint32_t fixed;
  // Counted from the start of the payload. In the rules below the field lies inside the fixed
  // part, so its own bytes are already in fixed.
  uint32_t fieldOfs;
  uint8_t fieldWidth;
  // Size in bytes of one counted item: Var16(14, 8, 8) with a count of 3 gives 14 + 24 = 38.
  uint8_t mul;
  bool image;  // 22-byte image-packet header to cross-check
};

constexpr LengthRule Fixed(uint32_t n) { return {n, 0, 0, 1, false}; }
constexpr LengthRule Var16(uint32_t n, uint32_t at, uint8_t mul = 1) { return {n, at, 2, mul, false}; }
constexpr LengthRule Var32(uint32_t n, uint32_t at) { return {n, at, 4, 1, false}; }
// The count at offset 12 is the tail length that ImageHeaderConsistent reads; the two must agree
// on the layout.
constexpr LengthRule Image() { return {22, 12, 4, 1, true}; }

bool In(uint8_t c, std::initializer_list<int> set) {
  for (int v : set)
    if (v == c) return true;
  return false;
}

// Returns false for an unlisted code and leaves r as it was. Code 47 with a count of 32 at offset
// 227 gives 234 + 32 = 266.
bool StatusRule(uint8_t c, LengthRule& r) {
  if (In(c, {0, 5, 46, 52, 53, 66, 67})) r = Fixed(12);
  else if (In(c, {2, 3, 8, 58, 70})) r = Fixed(4);
  else if (In(c, {4, 57, 60, 69})) r = Fixed(16);
  else if (In(c, {12, 13})) r = Fixed(2);
  else if (In(c, {16, 17, 48, 50, 56, 64, 65, 68})) r = Fixed(8);
  else if (c == 18) r = Fixed(22);
  else if (c == 32) r = Fixed(68);
  else if (c == 33) r = Var16(2, 0);
  else if (c == 34) r = Fixed(100);
  else if (c == 35) r = Fixed(14);
  else if (c == 36) r = Var32(160, 156);
  else if (c == 37) r = Fixed(20);
  else if (c == 40) r = Var16(12, 6);
  else if (c == 44 || c == 74) r = Var32(40, 36);
  else if (c == 45 || c == 75) r = Fixed(24);
  else if (c == 47) r = Var16(234, 227);
  else if (c == 71) r = Fixed(32);
  else if (c == 80) r = Fixed(10);
  else if (c == 128 || c == 129) r = Image();
  else if (c == 136) r = Var32(4, 0);
  else return false;
  return true;
}

// Fixed(0) is a known packet with no payload, which differs from the false of an unknown code.
bool DocumentRule(uint8_t c, LengthRule& r) {
  if (c == 0) r = Fixed(16);
  else if (In(c, {1, 24, 25, 26})) r = Fixed(4);
  else if (In(c, {2, 3, 9, 12})) r = Fixed(10);
  else if (In(c, {4, 5, 7, 16, 17, 18, 19, 32, 33, 34, 35, 254, 255})) r = Fixed(0);
  else if (c == 6) r = Fixed(18);
  else if (c == 8) r = Fixed(28);
  else if (c == 10 || c == 13) r = Fixed(12);
  else if (c == 11) r = Fixed(20);
  else return false;
  return true;
}

bool LayerRule(uint8_t c, LengthRule& r) {
  if (c == 0 || c == 69) r = Fixed(14);
  else if (In(c, {1, 2, 3, 4, 5, 8, 9, 24, 25, 32, 33, 34, 35, 36, 37, 64, 65})) r = Fixed(4);
  else if (In(c, {6, 7, 10, 38, 39, 40, 41, 48, 49, 50, 51, 54, 55, 66, 73, 85, 86})) r = Fixed(12);
  else if (c == 11 || c == 14) r = Var16(42, 40);
  else if (In(c, {12, 13, 67})) r = Fixed(20);
  else if (In(c, {16, 17, 18, 20, 52, 53})) r = Fixed(6);
  else if (c == 19 || c == 26) r = Var16(4, 2);
  else if (c == 21 || c == 70) r = Fixed(18);
  else if (c == 56 || c == 57) r = Fixed(34);
  else if (c == 68) r = Fixed(28);
  else if (c == 80) r = Var16(14, 8, 8);
  else if (c == 81) r = Var16(4, 2);
  else return false;
  return true;
}

// A new packet code has to be entered here or in a helper; otherwise its length is -1 and
// walkPackets rejects the whole range that contains it.
bool RuleFor(uint8_t g, uint8_t c, LengthRule& r) {
  switch (g) {
    case 0: return StatusRule(c, r);
    // Any code is accepted in this group, as in group 38. A count of 10 gives 14 bytes, the count
    // field included.
    case 1: r = Var32(4, 0); return true;
    case 2: return DocumentRule(c, r);
    case 4: return LayerRule(c, r);
    case 5:
      if (c == 0 || c == 1) r = Var32(24, 12);
      else if (In(c, {8, 11, 12, 13, 16})) r = Fixed(12);
      else if (c == 9 || c == 10) r = Fixed(20);
      else return false;
      return true;
    case 6:
      if (In(c, {0, 1, 2, 3, 5, 6})) r = Fixed(22);
      else if (c == 4) r = Var16(4, 2, 8);
      else if (In(c, {7, 8, 9})) r = Fixed(16);
      else return false;
      return true;
    case 7:
      if (c == 1) r = Var16(42, 40);
      else if (c >= 2 && c <= 5) r = Fixed(12);
      else return false;
      return true;
    case 10:
      if (In(c, {0, 1, 2, 3, 4, 5, 6, 11, 20, 21})) r = Fixed(4);
      else if (In(c, {7, 8, 9, 10, 13, 14, 22, 24, 25, 26, 34})) r = Fixed(12);
      else if (c == 12 || c == 15) r = Var16(4, 2);
      else if (In(c, {16, 17, 19})) r = Fixed(22);
      else if (c == 18) r = Var16(8, 6, 8);
      else if (c == 32) r = Fixed(34);
      else if (c == 33) r = Var16(14, 8, 8);
      else return false;
      return true;
    case 12:
      // Code 0 is an older paste that playback still accepts; it has the common image layout.
      if (c <= 5) r = Image();
      else return false;
      return true;
    case 13:
      if (In(c, {0, 1, 4, 16, 17, 32})) r = Var32(54, 42);
      else if (In(c, {2, 3, 5})) r = Var32(72, 60);
      else return false;
      return true;
    case 14:
      if (c == 0) r = Var16(22, 16);
      else if (In(c, {1, 2, 4, 7, 34, 35, 36})) r = Fixed(10);
      else if (In(c, {3, 6, 18})) r = Fixed(8);
      else if (c == 5) r = Var16(2, 0);
      else if (c == 16) r = Fixed(16);
      else if (c == 17) r = Fixed(38);
      else if (c == 19) r = Fixed(36);
      else if (c == 33) r = Fixed(6);
      else return false;
      return true;
    case 16: case 20: case 21: case 22: case 23: case 24: case 48: case 49: case 80: case 81:
      if (c != 0) return false;
      r = Fixed(4);
      return true;
    case 17: case 18:
      // Here the code itself is the item count, at 12 bytes an item: code 3 gives 36 bytes and
      // code 16 gives 192. Code 0 is refused.
      if (c < 1 || c > 16) return false;
      r = Fixed(uint32_t{c} * 12);
      return true;
    case 32:
      if (!In(c, {0, 1, 8, 9, 12, 13, 20, 52, 53, 56, 64, 65, 81, 82, 83, 84, 87})) return false;
      r = Fixed(4);
      return true;
    case 33:
      if (!In(c, {2, 4, 10, 14, 18, 21, 22, 23, 26, 27, 32, 34, 49, 55, 58, 63, 66, 67, 68, 69, 80,
                  85, 86, 97, 98}))
        return false;
      r = Fixed(12);
      return true;
    case 34:
      if (!In(c, {3, 17, 19, 24, 25, 33, 36, 48, 50, 57, 59, 61, 62, 70, 71, 73, 96})) return false;
      r = Fixed(20);
      return true;
    case 35:
      if (!In(c, {16, 35, 37, 38, 60, 72})) return false;
      r = Fixed(28);
      return true;
    case 38:
      r = Var16(50, 4);
      return true;
    default:
      return false;
  }
}

// The image-packet header: the announced tail must hold the optional layer header, the name and
// exactly width x height 32-bit pixels.
bool ImageHeaderConsistent(const uint8_t* h) {
  // The reads below must keep this order and these widths; with the two skipped bytes they add up
  // to 22.
  EvReader r(h, 22);
  r.skip(2);
  const int64_t w = r.i32();
  const int64_t hgt = r.i32();
  const uint8_t bpp = r.u8();
  const uint8_t hasHeader = r.u8();
  const uint64_t tail = r.u32();
  const uint64_t nameBytes = r.u16();
  const uint64_t pixelBytes = r.u32();
  // Negative sizes have to go before the casts below, which would turn them into huge unsigned
  // values.
  if (w < 0 || hgt < 0 || bpp != 32) return false;
  // Even two maximal 31-bit sizes times 4 stay below 2^64, so the product cannot wrap and match by
  // accident.
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(hgt) * 4 != pixelBytes) return false;
  // A 10 x 10 image with a layer header and an 8-byte name needs 72 + 8 + 400 = 480 bytes. A
  // longer tail is accepted, a shorter one is not.
  const uint64_t need = (hasHeader ? 72u : 0u) + nameBytes + pixelBytes;
  return need <= tail;
}

}  // namespace

int64_t EvPacketLength(uint8_t group, uint8_t code, EvPeekFn peek, const void* ctx) {
  LengthRule rule{};
  if (!RuleFor(group, code, rule)) return -1;
  // Fixed sizes return without a peek, so success does not show that the payload is present.
  // walkPackets compares the result with its own end for that reason.
  if (rule.fieldWidth == 0) return rule.fixed;
  if (rule.image) {
    uint8_t h[22];
    // The header is checked before its tail count is used as a length.
    if (!peek(ctx, 0, h, 22) || !ImageHeaderConsistent(h)) return -1;
  }
  uint8_t f[4] = {};
  if (!peek(ctx, rule.fieldOfs, f, rule.fieldWidth)) return -1;
  // Put together low byte first, whatever the host's byte order: bytes 2C 01 give 300.
  const uint64_t count = rule.fieldWidth == 2
                             ? uint64_t{f[0]} | (uint64_t{f[1]} << 8)
                             : uint64_t{f[0]} | (uint64_t{f[1]} << 8) | (uint64_t{f[2]} << 16) |
                                   (uint64_t{f[3]} << 24);
  // The sum is done in 64 bits, so a 32-bit count near its maximum plus the fixed part does not
  // wrap.
  return static_cast<int64_t>(rule.fixed + count * rule.mul);
}

namespace {
struct BufferCtx {
  const uint8_t* p;
  size_t n;
};
bool PeekBuffer(const void* ctx, uint32_t ofs, void* dst, uint32_t n) {
  const auto* b = static_cast<const BufferCtx*>(ctx);
  // Comparing n with the remainder avoids the sum ofs + n, which could wrap where size_t has 32
  // bits.
  if (ofs > b->n || n > b->n - ofs) return false;
  std::memcpy(dst, b->p + ofs, n);
  return true;
}
}  // namespace

// avail limits what may be peeked, not the result: group 2, code 0 returns 16 even with avail 0.
// The caller must compare the two before it reads the payload.
int64_t EvPacketLengthInBuffer(uint8_t group, uint8_t code, const uint8_t* payload, size_t avail) {
  const BufferCtx ctx{payload, avail};
  return EvPacketLength(group, code, &PeekBuffer, &ctx);
}
