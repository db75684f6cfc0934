// Selection events as playback hands them to the document: the recorded fields of one selection
// command (group 10) or of one recorded selection image (group 13: text shapes and colour-range
// results), already read and bounded by the player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/geometry.h"

class TPaper;
struct SColorMask;
struct SPicCol;

struct SEvSelectCmd {
    uint8_t code = 0;
    int32_t layer = 0;
    int32_t mask = 0;
    int32_t d1 = 0, d2 = 0;  // the two data words of the 12-byte records
    uint8_t mat = 0;         // combining mode of the shape records
    int32_t version = 1;     // ellipse generation
    sFPos p0{0, 0}, p1{0, 0};
    std::vector<sFPos> points;
    std::u16string name;
};

class TStroke;

struct SEvSelectImage {
    uint8_t code = 0;  // 16 painted text, 17 text shapes, 32 colour range
    int32_t layer = 0;
    int32_t mask = 0;
    uint8_t mat = 0;
    sRect rect{0, 0, 0, 0};         // where the stored bytes lie in the source
    const uint8_t* plane = nullptr;  // rect's bytes, rows of rect's width
    const SColorMask* param = nullptr;
    const SPicCol* cols = nullptr;
    TStroke* stroke = nullptr;       // 16: the stroke whose colour the text is painted in
};

// Runs the recorded command on the document with recording off; its result.
bool PlaySelectCommand(TPaper& paper, const SEvSelectCmd& cmd);
bool PlaySelectImage(TPaper& paper, const SEvSelectImage& img);
