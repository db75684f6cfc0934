// Row filtering of the PNG writer (private to it and its test). A row is tried with each of the
// five filters and written with the one whose bytes, read as signed values, have the smallest sum
// of magnitudes; ties go to the earlier filter. The reference version is the plain loops; the
// other is the one the writer runs, and gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sablewick::png_filter {

enum : uint8_t { kNone, kSub, kUp, kAverage, kPaeth, kCount };

// cur: the row's n bytes; prev: the row above (zeros above the first row); bpp: bytes per pixel,
// 3 or 4. out receives the filter type and the n filtered bytes; scratch holds 4 n bytes.
void FilterRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* scratch, uint8_t* out);
void FilterRowReference(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* scratch,
                        uint8_t* out);

}  // namespace sablewick::png_filter
