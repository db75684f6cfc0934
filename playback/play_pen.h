// The pen status records of the newest brush engine turned back into the engine's own records: the
// inverse of what the recorder reads from the live renderer and stroke manager.
#pragma once

#include <cstdint>
#include <memory>

class CEventMngr;
class CPenRender;
class CPenRender5;
class CPenShapeObj;
class CStrokeMngr;
class CStrokeMngr5;

// Applies the cached record of status code (64..71) to the renderer and the stroke manager; the
// colour (65) and render options (70) are kept in the cache only. False for another code.
// The map, nib parameter and attribute records (64, 66, 67) also go to playback's nib object and
// to the copy carrying the nib picture, when given.
bool ApplyPen5Status(const CEventMngr& m, uint8_t code, CPenRender5& render,
                     CStrokeMngr5& strokeMngr, CPenShapeObj* nib = nullptr, CPenShapeObj* nibImage = nullptr);

// The same for the older engine's records (48..60): the nib records also go to playback's nib
// object and, when there is one, to the copy carrying the nib picture. False for another code.
bool ApplyPen4Status(const CEventMngr& m, uint8_t code, CPenRender& render, CStrokeMngr& strokeMngr,
                     CPenShapeObj& nib, CPenShapeObj* nibImage);

// The nib a playback stroke of the older engine paints with: the picture nib when the nib
// parameters name an image nib and one was met, else the standard nib.
CPenShapeObj* PlayPen4ShapeObj(const CEventMngr& m, CPenShapeObj& nib, CPenShapeObj* nibImage);

// The same for the newest engine.
CPenShapeObj* PlayPen5ShapeObj(const CEventMngr& m, CPenShapeObj& nib, CPenShapeObj* nibImage);

// A copy of the standard playback nib carrying a nib picture met in the stream, at its zoom;
// nullptr when it cannot be made.
std::unique_ptr<CPenShapeObj> MakePlayNibImage(const CPenShapeObj& nib, int32_t w, int32_t h, const uint8_t* pixels,
                                               uint16_t zoom);
