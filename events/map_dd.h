// Integer-to-integer map: tone and nib serial numbers to stream positions while recording and to
// loaded objects while playing. One value per key. The map itself is the imaging layer's.
#pragma once

#include "platform/sablewick_map.h"

#include <cstddef>
#include <cstdint>

class CMapDD {
 public:
  // The block size only tuned the original's allocation; the map grows as needed.
  explicit CMapDD(int /*blockSize*/ = 10) {}

  // False when the key is already present (the value is left as it was).
  bool add(uint32_t key, uint32_t value) {
    int32_t old;
    if (map_.Lookup(int32_t(key), old)) return false;
    map_.SetAt(int32_t(key), int32_t(value));
    return true;
  }
  void set(uint32_t key, uint32_t value) { map_.SetAt(int32_t(key), int32_t(value)); }
  bool find(uint32_t key, uint32_t* value = nullptr) const {
    int32_t v;
    if (!map_.Lookup(int32_t(key), v)) return false;
    if (value) *value = uint32_t(v);
    return true;
  }
  // False when the key was not present.
  bool remove(uint32_t key) { return map_.RemoveKey(int32_t(key)); }
  void clear() { map_.RemoveAll(); }
  size_t count() const { return size_t(map_.GetCount()); }

 private:
  sablewick::IntMap map_;
};
