// Rendering of text cells from their stored, flattened glyph outlines, and the layout that
// composites the cells of a list onto a layer image or a mask. Nothing here asks a font for
// anything: a document renders its text even when the fonts it was set in are missing. Glyphs
// taken anew from a font are text_glyph.h's.
#pragma once

#include <cstdint>
#include <vector>

#include "aids/text_data.h"
#include "image/channel.h"
#include "image/geometry.h"
#include "image/tmtc.h"

class ITextFontService;

// One glyph to render.
struct SGlyphRenderRequest {
    bool isMask = false;
    char16_t ch = 0;
    const TFont* font = nullptr;  // its size picks the supersampling factor
    GLYPHMETRICS metrics{};
    bool vert = false;
    sBGRA color{};                            // blue, green and red are used
    TApproximateOutLine* outline = nullptr;  // in subsample units, y up
    TMTC* image = nullptr;                   // target when !isMask
    TChannel* mask = nullptr;                // target when isMask
    ITextFontService* fonts = nullptr;       // where a new outline comes from
};

// One cubic of a glyph contour, in pixels of the glyph image with y up.
struct SCubicCurve {
    sFPos startPoint, controlPointS, controlPointE, endPoint;
};

// Scales the curves by factor and flattens them into segments clamped to the w x h image's
// subsample grid: what a cell stores and RasterizeGlyphOutline takes.
void FlattenGlyphOutline(const std::vector<SCubicCurve>& curves, int32_t factor, int32_t w, int32_t h,
                         TApproximateOutLine& out);

// Supersampling factor per axis: 8 up to 200 points, 4 above.
int32_t GlyphSupersampling(int32_t pointSize);
// The glyph image size: the black box grown to even sides with a free pixel or more all round;
// (0, 0) when the stored black box is absurdly large.
sSize GlyphImageSize(const GLYPHMETRICS& gm);
// Scan-converts the segments (subsample units, y up) into cov, which must already be sized w x h
// and hold the values to keep where nothing is covered. Nonzero winding per subsample row.
// factor must be 1, 2, 4 or 8; any other draws nothing.
void RasterizeGlyphOutline(const TApproximateOutLine& outline, int32_t factor, TChannel& cov);
// The same, written plainly, one subsample at a time: what the fast form must equal.
void RasterizeGlyphOutlineReference(const TApproximateOutLine& outline, int32_t factor, TChannel& cov);
// Renders one cell from the outline stored in the request with its metrics into its image or mask.
// CR and LF succeed drawing nothing.
bool RenderGlyphFromOutline(SGlyphRenderRequest& request);
// A transparent image (or mask) of the size the cell's metrics give: what a cell that cannot be
// rendered shows, so that the text around it still lays out. Absurd metrics leave it without.
void SetEmptyGlyphImage(TEditTextData& cell, bool asMask);

// An image (or mask) for every cell but CR and LF, rendered from the stored outline and glyph
// metrics; a cell that has one keeps its buffer. A cell that fails gets an empty image and the
// rest still render; false when any failed.
bool CreateTextGlyphImages(TFontList* list, bool asMask);

// Height of the line after the next LF at or after index.
bool GetNextLineHeight(int32_t& height, const TFontList* list, int32_t index);
// Height of the line (column) holding index.
bool GetLineHeightAt(int32_t& height, const TFontList* list, int32_t index);

// rect holds the pen start in (x0, y0) on entry and the bounds of what was drawn on return.
void DrawTextImage(const TFontList* list, sPos origin, sRect& rect, TMTC& target);
void DrawTextMask(const TFontList* list, sPos origin, sRect& rect, TChannel& target);
