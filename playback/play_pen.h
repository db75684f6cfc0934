// The pen status records of the newest brush engine turned back into the engine's own records: the
// inverse of what the recorder reads from the live renderer and stroke manager.
#pragma once

#include <cstdint>

class CEventMngr;
class CPenRender5;
class CStrokeMngr5;

// Applies the cached record of status code (64..71) to the renderer and the stroke manager; the
// colour (65) and render options (70) are kept in the cache only. False for another code.
bool ApplyPen5Status(const CEventMngr& m, uint8_t code, CPenRender5& render,
                     CStrokeMngr5& strokeMngr);
