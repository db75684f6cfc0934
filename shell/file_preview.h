// The preview the open and save dialogs show of the selected file: a thumbnail no larger than
// the preview box, the picture's size and nothing else. Only what a thumbnail needs is decoded
// (a document's or a recording's own thumbnail, a JPEG reduced in its decoder, a PNG reduced row
// by row as it is read), and a file that names a side above 10000 pixels, or whose data does not
// hold what its header promises, gives no preview. Headless and safe to run on a worker thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/geometry.h"

class TMTC;

inline constexpr int32_t kPreviewEdge = 126;
inline constexpr int32_t kMaxPreviewSide = 10000;

struct SFilePreview {
    std::unique_ptr<TMTC> image;  // fitted into kPreviewEdge, aspect kept, never enlarged
    sSize size{0, 0};              // the picture's (or document's) size
};

// False, with nothing in out, for a kind without a preview or a file that cannot give one.
bool LoadFilePreview(const std::string& path, SFilePreview& out);

// The picture a thumbnail is made from, reduced to at most 2 x kPreviewEdge a side by averaging
// as it is decoded (JPEG and PNG). Exposed for the benchmark.
std::unique_ptr<TMTC> DecodeReducedImage(const std::string& path, sSize& fullSize);
