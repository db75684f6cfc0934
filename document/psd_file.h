// Documents to and from layered PSD files through the imaging layer's PSD codec: layers with
// their blend modes, opacity, visibility, clipping, protection, dithering and sets; masks as the
// file's extra channels; files without layers as one layer holding the composite.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/geometry.h"

class TMTC;
class TPaper;
class TProgressDlg;

// Import codes (0 success): 3 exception, 4 file missing, 13 document larger than the program
// holds, 15 unsupported colour mode or depth, 21 layer could not be made, 29 mask could not be
// made, 35 mask could not be inserted, 52 no valid document, 53 file could not be opened, 55 no
// document information, 56 no composite channel read, 57 no layer read, 58 no extra channel read.
inline constexpr int kPsdTooLarge = 13;

// Reads path into paper; progress may be nullptr. 0 or a code; the document keeps every layer
// read when single layers fail. picture, when given, receives the file's width and height once its
// header was read (a file refused as too large, 13, included), else stays as it was.
int LoadPsdFile(const std::string& path, TPaper& paper, TProgressDlg* progress = nullptr, sSize* picture = nullptr);

// Layers of whole bytes a pixel are read a block row at a time from rows decoded on demand. On,
// every layer is read as 1-bit files' are: each plane decoded whole, then copied row by row into
// its byte of the pixels, the plain form the rows must equal (for tests).
void SetPsdPlainLayerReading(bool on);

// Writes paper as a PSD file. 5 when the file exists and overwrite is false; else 0 or the
// mapped code of the codec. version: the profile's PSD save version (only version 1 exists).
int SavePsdFile(const std::string& path, TPaper& paper, bool overwrite, int32_t version,
                TProgressDlg* progress = nullptr);

// The program's code for a codec result of the writer.
int MapPsdWriteResult(int libraryCode);

// The thumbnail an export stores: the merged picture centred at 1:1 when it fits 128 x 128, else
// shrunk into that square with its aspect kept; the width rounded up to a multiple of 4 with
// white, rows bottom-up as a bitmap stores them. nullptr when the document has no merged picture.
inline constexpr int32_t kPsdThumbnailSide = 128;
std::unique_ptr<TMTC> MakePsdThumbnail(const TPaper& paper);
