// Payload length of every packet kind of the drawing-event stream. The stream carries no
// separators, so a reader steps from packet to packet only through this rule; an impossible length
// is an error, never a step.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads n bytes at payload offset ofs into dst; false when those bytes are not available.
using EvPeekFn = bool (*)(const void* ctx, uint32_t ofs, void* dst, uint32_t n);

// Payload length (the bytes after the 2-byte header) of a packet, or -1 for an unknown kind, a
// count field that cannot be read, or an image packet whose pixel count contradicts its size.
int64_t EvPacketLength(uint8_t group, uint8_t code, EvPeekFn peek, const void* ctx);

// The same over a payload held in memory (avail bytes from the payload start).
int64_t EvPacketLengthInBuffer(uint8_t group, uint8_t code, const uint8_t* payload, size_t avail);

// True for the groups whose packets describe state (status and information records).
inline bool IsStatusOrInfoGroup(uint8_t group) { return group <= 1; }
