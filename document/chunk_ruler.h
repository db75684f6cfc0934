// The ruler chunks of the native document file: one "KRLR" per ruler (a 26-byte header and the
// padded title inside its size, then the kind's body outside it) and one "KRLI" after them with
// the ruler count and the active ruler.
#pragma once

#include <cstdint>

#include "image/streams.h"

class TProgressDlg;
class TRulerData;
class TRulerMngr;

// Bytes of the "KRLR" header after the chunk header, and of the "KRLI" payload.
inline constexpr uint32_t kRulerHeaderBytes = 26;
inline constexpr uint32_t kRulerInfoBytes = 16;
inline constexpr uint16_t kRulerVersion = 1;

struct SRulerHeader {
    int32_t index = 0;
    uint32_t kind = 0;
    uint16_t dens = 0;
    uint16_t visible = 0;
    uint16_t titleLength = 1;  // UTF-16 byte count + 1
    uint16_t version = kRulerVersion;
    uint16_t bodyLength = 0;
};

void EncodeRulerHeader(const SRulerHeader& h, uint8_t out[kRulerHeaderBytes]);
SRulerHeader DecodeRulerHeader(const uint8_t in[kRulerHeaderBytes]);

// Stored body length of a ruler kind (214 for the perspective kinds, 10 parallel, 14 radiating);
// 0 for a kind without a layout.
uint32_t RulerBodyLength(uint32_t kind);

// One ruler: chunk, title and body; 0, 8, or 71 for a kind without a body layout.
int WriteRuler(TStream& s, const TRulerData& r);
// Every ruler in list order, each inside the cut-back wrapper; returns the number written and, when
// one fails, its code in *firstError (when that still holds 0).
int32_t WriteRulers(TStream& s, const TRulerMngr& mngr, TProgressDlg* progress, int* firstError);
// "KRLI"; 0, 8, or 67 without a ruler list.
int WriteRulerInfo(TStream& s, const TRulerMngr* mngr);

// Handler of "KRLR" after the chunk header: the ruler is appended to mngr. On success the stream
// stands after the body; on failure anywhere (the chunk loop skips by the chunk's own end).
// 0, 3, 9, 12, 17 (size below the header), 20 (a body or density no ruler can hold), 67, 69, 70.
int ReadRulerChunk(TStream& s, TRulerMngr* mngr, uint32_t chunkSize, TProgressDlg* progress);
// Handler of "KRLI" after the chunk header: checks the count against the rulers read and makes
// the stored ruler active. 0, 3, 9, 17 (size not 16), 20 (no such ruler), 67, 68.
int ReadRulerInfo(TStream& s, TRulerMngr* mngr, uint32_t chunkSize);

// Empties the list before a file's rulers are appended to it.
void RemoveAllRulers(TRulerMngr& mngr);
