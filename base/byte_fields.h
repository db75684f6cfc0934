// Little-endian field writers and readers for stored records. Records are always built and parsed
// field by field so that the byte layout never depends on C++ struct layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Appends little-endian fields to a byte vector.
class EvWriter {
 public:
  explicit EvWriter(std::vector<uint8_t>& out) : out_(out) {}

  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    for (int s = 0; s < 32; s += 8) out_.push_back(static_cast<uint8_t>(v >> s));
  }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  void bytes(const void* p, size_t n) {
    if (n == 0) return;
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  size_t size() const { return out_.size(); }
  // Overwrites an earlier u16/u32 in place (lengths known only after the data follows).
  void patchU16(size_t at, uint16_t v) {
    out_[at] = static_cast<uint8_t>(v);
    out_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void patchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }

 private:
  std::vector<uint8_t>& out_;
};

// Reads little-endian fields from a bounded buffer. A read past the end yields zeros and clears
// ok(); callers test ok() once after a record.
class EvReader {
 public:
  EvReader(const void* p, size_t n) : p_(static_cast<const uint8_t*>(p)), n_(n) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t remain() const { return n_ - pos_; }

  uint8_t u8() { return take(1) ? p_[pos_ - 1] : 0; }
  uint16_t u16() {
    if (!take(2)) return 0;
    return static_cast<uint16_t>(p_[pos_ - 2] | (p_[pos_ - 1] << 8));
  }
  uint32_t u32() {
    if (!take(4)) return 0;
    const uint8_t* b = p_ + pos_ - 4;
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float f32() {
    const uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  void skip(size_t n) { take(n); }
  void bytes(void* dst, size_t n) {
    if (take(n) && n) std::memcpy(dst, p_ + pos_ - n, n);
    else if (n) std::memset(dst, 0, n);
  }

 private:
  bool take(size_t n) {
    if (!ok_ || n > n_ - pos_) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }

  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
};
