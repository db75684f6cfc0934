// The integer-to-integer map of the imaging layer. Positions walk the entries in an unspecified
// but stable order while the map is not changed.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace sablewick {

class IntMap {
public:
    using Position = std::unordered_map<int32_t, int32_t>::const_iterator;

    bool Lookup(int32_t key, int32_t& value) const
    {
        const auto it = map_.find(key);
        if (it == map_.end())
            return false;
        value = it->second;
        return true;
    }
    void SetAt(int32_t key, int32_t value) { map_[key] = value; }
    bool RemoveKey(int32_t key) { return map_.erase(key) != 0; }
    void RemoveAll() { map_.clear(); }
    int32_t GetCount() const { return int32_t(map_.size()); }

    Position GetStartPosition() const { return map_.begin(); }
    bool AtEnd(Position pos) const { return pos == map_.end(); }
    // Gives the entry at pos and advances it.
    void GetNextAssoc(Position& pos, int32_t& key, int32_t& value) const
    {
        key = pos->first;
        value = pos->second;
        ++pos;
    }

private:
    std::unordered_map<int32_t, int32_t> map_;
};

}  // namespace sablewick
