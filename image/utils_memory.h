// Raw memory routines: a non-throwing allocation and the fill, copy and compare loops that the
// containers and image code share. Counts are in bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Allocates size bytes. On failure, or for size 0, p becomes nullptr and the result is false;
// never throws. The block is released with FreeMem.
bool TryGetMem(void*& p, size_t size);

// Releases a block from TryGetMem or StrNewW; nullptr is allowed.
void FreeMem(void* p);

// 0 when equal or count is 0, else -1 or 1 by the first differing byte compared unsigned.
int MemCompare(const void* a, const void* b, size_t count);

void ReverseBytes(void* buf, size_t count);

void* FillBytes(void* buf, uint8_t value, size_t count);
void* FillBytesFast(void* buf, uint8_t value, size_t count);

// count / 4 copies of the 32-bit pattern (little-endian), then count % 4 bytes of its LOW byte,
// not the continuation of the pattern.
void* FillDWords(void* buf, uint32_t pattern, size_t count);
void* FillMem32(void* buf, uint32_t pattern, size_t count);

// Copies strictly forward, one byte after the other. Overlap with dst below src is therefore
// safe (the containers shift items down with it); with dst above src inside the source the
// leading bytes repeat, as a forward byte loop does.
void CopyBytes(void* dst, const void* src, size_t count);

// count / 4 dwords, then count % 4 bytes, forward.
void* CopyDWords(void* dst, const void* src, size_t count);
void* CopyMemFast(void* dst, const void* src, size_t count);
