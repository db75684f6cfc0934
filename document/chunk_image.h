// The document's thumbnail in the image chunk "KTNL" (image/image_chunk.h), which preset and
// event files use as well.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/geometry.h"
#include "image/image_chunk.h"
#include "image/streams.h"

class TMTC;
class TChannel;

inline constexpr int32_t kThumbnailEdge = 256;

// The scrambling parameters the thumbnail writer stores.
SImageDescriptor ThumbnailScrambling();
// The thumbnail of a document from its merged images (level 0 full size to 4 smallest), fitted
// into 256 x 256 and made opaque; written inside the cut-back wrapper.
int WriteThumbnailChunk(TStream& s, const std::array<const TMTC*, 5>& levels, const sSize& docSize, bool scrambled);
// Which merged level the thumbnail is reduced from.
int ChooseThumbnailSource(const std::array<const TMTC*, 5>& levels, const sSize& thumb, bool taller);

// Scans the chunks from the position for the first 32-bit image chunk and reads it; 0 with no
// image when there is none.
int FindThumbnailChunk(TStream& s, std::unique_ptr<TMTC>& out);
