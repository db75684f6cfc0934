// Where the blocks of the tiled images get their memory. Every block of an image has the same
// power-of-two size (4 KB for a layer's 32 x 32 pixels, down to 16 bytes for its smallest reduced
// level), and a document has hundreds of thousands of them: opening a large file commits every
// block of every level at once, and closing it frees them all. Blocks of up to 64 KB are cut
// from 2 MB slabs of one size each, so taking and giving back a block is a list operation, and
// new memory arrives in whole slabs the system can back with large pages (a first touch per
// 2 MB instead of per 4 KB). Larger blocks come from the general allocator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace block_memory {

// Memory for one block of bytes bytes (a power of two; any other size goes to the general
// allocator), a power of two aligned to its size up to 4 KB, every block to at least 16; nullptr
// when there is none. Its bytes are undefined.
uint8_t* Allocate(size_t bytes);
// Gives back a block that Allocate or AllocateRun returned, with the same bytes.
void Free(uint8_t* p, size_t bytes);
// Gives back count such blocks of bytes bytes each, as Free does one by one (nullptr skipped):
// an image released gives back its blocks together, not each on its own.
void FreeMany(uint8_t* const* blocks, size_t count, size_t bytes);

// count blocks of bytes bytes one right after the other, each given back on its own with Free:
// a reader fills them in one piece. nullptr when the pool has no such run (a size it does not
// serve or below 16 bytes, a run longer than a slab, no memory); the caller then takes them one
// by one.
uint8_t* AllocateRun(size_t bytes, size_t count);

// False in sanitizer builds, where every block is an allocation of its own that the sanitizer
// watches (and AllocateRun always refuses).
bool UsesSlabs();

// Bytes of the blocks taken from slabs and not given back (blocks of the general allocator are
// in its own figures); for tests.
size_t BytesInUse();
// Bytes of slab memory held from the system (in use, free in partly used slabs, or kept empty
// for the next allocations); for tests.
size_t SlabBytesHeld();

}  // namespace block_memory
