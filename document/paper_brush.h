// Handing a brush to a document's engines: the tool palette does it before every stroke, and the
// brush previews do it on a private document, so that a preview paints exactly as the canvas will.
#pragma once

class CPenShapeObj;
class TPaintParam;
class TPaper;

// The brush's stroke record, nib and render attributes into both engines of the document (stroke
// managers and renderers, whichever level paints next), with nib as the nib they paint with (it
// receives the brush's nib first). The stroke itself is the caller's: TPaintParam::Write(TStroke*).
// False when the brush cannot be expressed in the engines' records.
bool WriteBrushToPaper(const TPaintParam& brush, TPaper& paper, CPenShapeObj* nib);
