// The parts of a document that a painting session alone does not make: a text layer set from
// stored glyph outlines and a selection. The fuzz seed generator and the file tests add them to a
// document painted with sample_session.h, so that a saved file holds every kind of chunk.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "aids/text_data.h"
#include "aids/text_render.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "image/channel.h"

// One character whose stored outline is a filled square of six pixels, in the colour given.
inline std::unique_ptr<TEditTextData> SampleGlyphCell(char16_t ch, uint32_t colour) {
  auto c = std::make_unique<TEditTextData>();
  c->FCharacter = ch;
  TFont font;
  font.name = u"Sample";
  font.size = 12;
  c->FFontData = std::make_unique<TFontData>(font);
  TEXTMETRICW& tm = c->FFontData->FTextInfo;
  tm.tmHeight = 13;
  tm.tmAscent = 10;
  tm.tmDescent = 3;
  tm.tmMaxCharWidth = 8;
  GLYPHMETRICS& gm = c->FFontData->FGlyphInfo;
  gm.gmBlackBoxX = 6;
  gm.gmBlackBoxY = 6;
  gm.gmptGlyphOriginX = 1;
  gm.gmptGlyphOriginY = 6;
  gm.gmCellIncX = 8;
  gm.gmCellIncY = 9;
  c->FStyleData.color.all = colour | 0xFF000000u;
  // In subsample units (8 per pixel at this size), y up; the glyph image has a free pixel round.
  const std::vector<sFPos> p = {{8, 8}, {56, 8}, {56, 56}, {8, 56}};
  for (size_t i = 0; i < p.size(); ++i) c->outLine.push_back({p[i], p[(i + 1) % p.size()]});
  return c;
}

// A text layer of the characters at the top of the stack, drawn from their outlines; its index,
// or -1 when it cannot be made.
inline int32_t AddSampleTextLayer(TPaper& paper, const std::u16string& text, const sPos& at, uint32_t colour) {
  CLayerMngr& lm = *paper.__getLayerMngr();
  const sSize size = paper.PaperSize();
  const int32_t idx = lm.insertLayer(lm.getLayerCount(), size.x, size.y, LM_STD, ltText, false, 255, true);
  CLayerData* ld = lm.getLayer(idx);
  if (idx < 0 || !ld) return -1;
  ld->title = "text";
  TFontList& list = ld->ensureTextList();
  for (char16_t ch : text) list.Add(SampleGlyphCell(ch, colour));
  ld->setTextDstPos(at);
  ld->setTextBox({at.x, at.y - 12, int32_t(text.size()) * 8 + 4, 20});
  ld->redrawText();
  ld->updatePreview();
  return idx;
}

// A second selection mask holding a rectangle, made the active one.
inline bool AddSampleSelection(TPaper& paper, const sBox& box) {
  CMaskMngr& mm = *paper.__getMaskMngr();
  const sSize size = paper.PaperSize();
  TChannel sel(size.x, size.y);
  if (!sel.isEnable()) return false;
  sel.PixelFill(0);
  sel.fillBox(&box, 255);
  const int32_t idx = mm.getMaskCount();
  if (!mm.insertMask(idx, sel, size, {0, 0}, matNew)) return false;
  mm.setCurIndex(idx);
  return true;
}
