// The owning list with a current index that the nib and brush sets share: every insertion and
// deletion marks the set modified, deleting keeps the current index inside the list, and setting
// the index raises OnChange whether or not it was valid.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "brush/preset_mngr.h"

template <class T>
class CPresetList : public CPresetMngrBase {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool isValid(int idx) const { return idx >= 0 && idx < Count(); }
    bool isValidEx(int idx) const { return idx >= -1 && idx < Count(); }
    int getCurIndex() const { return curIndex; }
    T* getObj(int idx) const { return isValid(idx) ? items_[static_cast<size_t>(idx)].get() : nullptr; }
    T* getCurObj() const { return getObj(curIndex); }

    bool setCurIndex(int idx)
    {
        const bool ok = isValid(idx);
        if (ok) curIndex = idx;
        changed();
        return ok;
    }
    bool setCurIndexEx(int idx)
    {
        const bool ok = isValidEx(idx);
        if (ok) curIndex = idx;
        changed();
        return ok;
    }

    // Deletes every item (each deletion marks the set modified); returns how many there were.
    int reset()
    {
        const int old = Count();
        while (!items_.empty()) {
            items_.pop_back();
            setModified(true);
        }
        curIndex = -1;
        return old;
    }

protected:
    ~CPresetList()
    {
        detachOnChange();
        items_.clear();
    }

    // idx in 0..Count (Count appends); the index, or -1 without an object or for another index.
    int insertItem(int idx, std::unique_ptr<T> obj)
    {
        if (obj == nullptr || idx < 0 || idx > Count()) return -1;
        items_.insert(items_.begin() + idx, std::move(obj));
        setModified(true);
        return idx;
    }
    bool deleteItem(int idx)
    {
        if (!isValid(idx)) return false;
        items_.erase(items_.begin() + idx);
        curIndex = std::min(curIndex, Count() - 1);
        setModified(true);
        return true;
    }
    void setCurIndexQuietly(int idx) { curIndex = idx; }

private:
    std::vector<std::unique_ptr<T>> items_;
    int curIndex = -1;
};
