// Ring buffer with an undo/redo cursor: entries behind the cursor can be stepped back to (last)
// and forward again (next) until a new entry is added. The drawing-event recorder keeps the start
// offsets of its events in the 32-bit form.
#pragma once

#include <cstdint>
#include <memory>

class CRingBuf {
public:
    explicit CRingBuf(int32_t elm);  // no memory yet
    CRingBuf(int32_t elm, int32_t bk, int32_t fr);
    virtual ~CRingBuf() = default;
    CRingBuf(const CRingBuf&) = delete;
    CRingBuf& operator=(const CRingBuf&) = delete;

    int32_t getBackCnt() const { return backCnt; }
    int32_t getForeCnt() const { return foreCnt; }

    void freeBuf();
    // bk entries behind and at the cursor, fr slots of room beyond; false for bk < 1, elm < 1,
    // fr < 0 or when memory runs out (the ring is then empty).
    bool alloc(int32_t elm, int32_t bk, int32_t fr);
    bool isValid() const;
    bool restart();
    // Advances the cursor onto a new entry: the oldest entry goes when backMax are kept, and
    // everything ahead of the cursor is forgotten.
    bool addValue(const void* src);
    bool setValue(const void* src);
    bool delValue();
    bool last();  // undo: one entry back
    bool next();  // redo: one entry forward
    int32_t clearForeCnt();
    bool getTopValue(void* dst) const;
    // idx < 0 reads an entry behind the cursor, idx > 0 one ahead; the cursor stays.
    bool getValue(int32_t idx, void* dst) const;
    // New maxima, keeping the entries nearest the cursor that fit.
    bool realloc(int32_t bk, int32_t fr);

protected:
    uint8_t* slot(int32_t i) const { return bufPtr.get() + ptrdiff_t(i) * elmLen; }
    int32_t slotCount() const { return backMax + foreMax; }
    int32_t stepForward(int32_t i) const { return i + 1 == slotCount() ? 0 : i + 1; }
    int32_t stepBack(int32_t i) const { return i == 0 ? slotCount() - 1 : i - 1; }
    void clearFields();

    int32_t bufLen = 0;
    std::unique_ptr<uint8_t[]> bufPtr;
    int32_t elmLen = 0;
    int32_t backMax = 0;
    int32_t foreMax = 0;
    int32_t backCnt = 0;
    int32_t foreCnt = 0;
    int32_t top = 0;  // slot of the cursor entry
};

class CRingBufDWORD : public CRingBuf {
public:
    CRingBufDWORD() : CRingBuf(4) {}
    CRingBufDWORD(int32_t bk, int32_t fr) : CRingBuf(4, bk, fr) {}

    using CRingBuf::addValue;
    using CRingBuf::alloc;
    using CRingBuf::getTopValue;
    using CRingBuf::getValue;
    using CRingBuf::setValue;
    bool alloc(int32_t bk, int32_t fr) { return CRingBuf::alloc(4, bk, fr); }
    bool addValue(uint32_t val) { return CRingBuf::addValue(&val); }
    bool setValue(uint32_t val) { return CRingBuf::setValue(&val); }
    bool getValue(int32_t idx, uint32_t& val) const { return CRingBuf::getValue(idx, &val); }
    // The cursor slot as it stands, whatever the counts; 0 without memory.
    uint32_t getTopValue() const;
};
