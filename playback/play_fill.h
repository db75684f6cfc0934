// Fill events as playback hands them to the document: the recorded fields of one fill command
// (group 6, the alpha and cut commands of group 4 and the split and alpha-from-selection
// commands of group 10) or of one recorded fill or wand region (group 13 codes 0 to 5), already
// read and bounded by the player.
#pragma once

#include <cstdint>
#include <vector>

#include "image/geometry.h"

class TPaper;
class TStroke;

struct SEvFillCmd {
    uint8_t group = 6;
    uint8_t code = 0;
    int32_t layer = 0;
    int32_t mask = -1;
    uint32_t color = 0;
    sFPos p0{0, 0}, p1{0, 0};
    std::vector<sFPos> points;
    sPos seed{0, 0};
    uint8_t target = 0, limit = 0, mat = 0;
    bool anti = false;
    int32_t version = 1;  // ellipse generation, split version
    bool copy = false;    // a split that keeps the source
};

struct SEvFillImage {
    uint8_t code = 0;
    int32_t layer = 0;
    sRect rect{0, 0, 0, 0};          // where the stored bytes lie in the layer's channel
    const uint8_t* plane = nullptr;  // rect's bytes, rows of rect's width
    sPos pos{0, 0};                  // the seed
    sPos ofs{0, 0};
    sSize size{0, 0};
    uint8_t mat = 0;
    bool anti = false;
};

// Runs the recorded command on the document with recording off, painting with stroke; its
// result.
bool PlayFillCommand(TPaper& paper, const SEvFillCmd& cmd, TStroke& stroke);
bool PlayFillImage(TPaper& paper, const SEvFillImage& img, TStroke& stroke);
