// Plain heap containers: the growable array of fixed-size elements, its two-dimensional form, the
// point list, the byte plane that saves and restores a rectangle of a channel, and the
// fixed-capacity stack. The records are values with explicit init, allocate and free operations;
// nothing frees itself. A failed allocation returns false and leaves the record describing the
// memory it really holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/geometry.h"

class TChannel;

// No container holds more bytes than a 32-bit count can address; larger requests only come from
// wrong sizes and are refused like a failed allocation.
inline constexpr size_t kDynMaxBytes = size_t(INT32_MAX);

// Blocks handed out by DynArrayDetach, DynPosTake and BytePlaneDetach are released with this.
void DynMemFree(void* p);

// ---- SDynArray ----

struct SDynArray {
    int32_t num;   // element count
    void* ptr;     // heap block of num * size bytes, or nullptr
    int32_t size;  // element size in bytes
};

void DynArrayInit(SDynArray& a);  // empty, without freeing
inline bool DynArrayIsValid(const SDynArray& a) { return a.ptr != nullptr; }
inline size_t DynArrayBytes(const SDynArray& a) { return size_t(a.num) * size_t(a.size); }
bool DynArrayFill(SDynArray& a, uint8_t value);
void DynArrayFree(SDynArray& a);
// Returns the block and leaves the record empty; the caller frees it with DynMemFree.
void* DynArrayDetach(SDynArray& a);
// Sizes the block for count elements of elemSize bytes. Another element size discards the old
// block first; the same size and count with memory keep everything; otherwise the block is
// reallocated, keeping its leading bytes (new bytes are not cleared). A request for 0 bytes frees
// the block and returns false.
bool DynArrayAlloc(SDynArray& a, int32_t elemSize, int32_t count);
// As DynArrayAlloc on an empty array; a filled array gets a new block holding the leading
// min(old, new) bytes of the old one. False leaves the array as it was.
bool DynArrayResize(SDynArray& a, int32_t elemSize, int32_t count);
// Only into an array without memory: dst takes src's fields and src becomes empty.
bool DynArrayTake(SDynArray& dst, SDynArray& src);
// src without memory: as DynArrayTake; otherwise dst is sized like src and gets its bytes.
bool DynArrayCopy(SDynArray& dst, SDynArray& src);

// ---- SDynArray2D ----

struct SDynArray2D {
    sSize size;     // width, height in elements
    int32_t num;    // width * height
    int32_t elmsz;  // element size in bytes
    void* ptr;
};

void DynArray2DInit(SDynArray2D& a);
inline bool DynArray2DIsValid(const SDynArray2D& a) { return a.ptr != nullptr; }
inline size_t DynArray2DBytes(const SDynArray2D& a) { return size_t(a.num) * size_t(a.elmsz); }
bool DynArray2DFill(SDynArray2D& a, uint8_t value);
// Copies the elmsz bytes at elem into every element.
bool DynArray2DFillElem(SDynArray2D& a, const void* elem);
void DynArray2DFree(SDynArray2D& a);
// As DynArrayAlloc for w x h elements: memory of the same element size, width and height stays.
bool DynArray2DAlloc(SDynArray2D& a, int32_t elmsz, int32_t w, int32_t h);

// ---- SDynPos ----

struct SDynPos {
    int32_t num;
    sPos* ptr;
};

void DynPosInit(SDynPos& p);
inline bool DynPosIsValid(const SDynPos& p) { return p.ptr != nullptr; }
void DynPosFree(SDynPos& p);
// Kept when memory exists and the count is unchanged; otherwise reallocated to count points.
bool DynPosAlloc(SDynPos& p, int32_t count);
bool DynPosTake(SDynPos& dst, SDynPos& src);

// ---- SBytePlane ----

// width x height bytes, rows back to back, top row first.
struct SBytePlane {
    int32_t width;
    int32_t height;
    uint8_t* data;
};

void BytePlaneInit(SBytePlane& p);
inline bool BytePlaneIsValid(const SBytePlane& p) { return p.data != nullptr; }
void BytePlaneFree(SBytePlane& p);
size_t BytePlaneBytes(const SBytePlane& p);
// Kept when the size is unchanged and memory exists; otherwise a new uncleared block.
bool BytePlaneAlloc(SBytePlane& p, int32_t w, int32_t h);
// Frees the plane, then uses the caller's block (allocated for DynMemFree) of size.x x size.y.
void BytePlaneAttach(SBytePlane& p, const sSize& size, uint8_t* data);
uint8_t* BytePlaneDetach(SBytePlane& p);
inline uint8_t* BytePlanePixel(const SBytePlane& p, int32_t x, int32_t y)
{
    return p.data + x + ptrdiff_t(y) * p.width;
}
// Clips box to the channel in place (the caller sees the clipped box), sizes the plane to it and
// copies its rows; false when the box lies outside or memory runs out.
bool BytePlaneFromChannel(SBytePlane& p, const TChannel& channel, sBox* box);
// Puts the plane back with its top-left corner at the box's origin (the plane's own size
// counts), clipped to the channel; false when the plane is empty or nothing overlaps.
bool BytePlaneToChannel(const SBytePlane& p, TChannel& channel, const sBox* box);

// ---- CDynStack ----

// Fixed-capacity stack of items of one size (the span stack of the seed fill).
class CDynStack {
public:
    // Slots for len items of sz bytes; isOk tells whether they could be had.
    CDynStack(int32_t sz, int32_t len);
    ~CDynStack();
    CDynStack(const CDynStack&) = delete;
    CDynStack& operator=(const CDynStack&) = delete;

    bool isOk() const { return DynArrayIsValid(dataAry); }
    bool isEmpty() const { return count <= 0; }
    bool isFull() const { return count >= dataAry.num; }
    int32_t getCount() const { return count; }
    bool chkOverflow() const { return overflow; }

    bool resetStack();
    // False, and the overflow flag set, when the stack is full.
    bool push(const void* item);
    bool pop(void* item);
    // Takes the oldest item out from the bottom.
    bool unshift(void* item);

private:
    SDynArray dataAry;
    bool overflow = false;
    uint8_t* dataTop = nullptr;  // the next free slot
    int32_t count = 0;
};
