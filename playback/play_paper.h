// A document with no window for render and viewer mode: the player's commands reach the real
// document, merging happens on the calling thread.
#pragma once

#include <memory>

#include "image/geometry.h"
#include "playback/render_mode_run.h"

class TPaintParam;
class TPaper;

// What a window shows while a document plays into it: each stroke sample as it lands and each
// stroke as it ends. The boxes are paper coordinates; the window marks them for composing before
// it shows them.
class IPlayStrokeView {
 public:
  virtual ~IPlayStrokeView() = default;
  virtual void strokeSampleShown(const sBox& box) = 0;
  virtual void strokeEndShown(const sBox& box) = 0;
};

// The document target over a document that a window owns.
class CPaperPlayTarget : public IRenderDocument {
 public:
  // The brush the strokes play with, in the palette's terms, at paint levels 4 and 5; false at
  // the older levels (the play stroke itself tells that brush) or when the records name none.
  virtual bool GetPaintParam(TPaintParam& out) = 0;
  // nullptr: nothing is shown while strokes play.
  virtual void setStrokeView(IPlayStrokeView* view) = 0;
};

// The same commands on paper, which must outlive the target.
std::unique_ptr<CPaperPlayTarget> CreatePaperPlayTarget(TPaper& paper);

// nullptr when the document cannot be made. document (when given) receives the document behind
// it, which lives as long as the returned object.
std::unique_ptr<IRenderDocument> CreatePaperRenderDocument(TPaper** document = nullptr);
