// Integer-to-integer map: tone and nib serial numbers to stream positions while recording and to
// loaded objects while playing. One value per key.
#pragma once

#include <cstdint>
#include <unordered_map>

class CMapDD {
 public:
  explicit CMapDD(int blockSize = 10) { map_.reserve(static_cast<size_t>(blockSize > 0 ? blockSize : 10)); }

  // False when the key is already present (the value is left as it was).
  bool add(uint32_t key, uint32_t value) { return map_.emplace(key, value).second; }
  void set(uint32_t key, uint32_t value) { map_[key] = value; }
  bool find(uint32_t key, uint32_t* value = nullptr) const {
    const auto it = map_.find(key);
    if (it == map_.end()) return false;
    if (value) *value = it->second;
    return true;
  }
  // False when the key was not present.
  bool remove(uint32_t key) { return map_.erase(key) != 0; }
  void clear() { map_.clear(); }
  size_t count() const { return map_.size(); }

 private:
  std::unordered_map<uint32_t, uint32_t> map_;
};
