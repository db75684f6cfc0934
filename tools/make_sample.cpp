// Makes samples/first_strokes.ke5: a few strokes painted through the real document and recorder,
// exported as an event file. Usage: make_sample [output path]
#include <cstdio>
#include <string>

#include "brush/stroke.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "playback/play_paper.h"
#include "tools/sample_session.h"

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "samples/first_strokes.ke5";
  TPaper* paper = nullptr;
  std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
  if (!doc) {
    std::fprintf(stderr, "make_sample: no document\n");
    return 1;
  }
  TStroke stroke(5);
  if (!BeginSampleDocument(*paper, stroke, "first_strokes", 320, 200)) {
    std::fprintf(stderr, "make_sample: the document could not be created\n");
    return 1;
  }
  const SSampleStroke strokes[] = {
      {0x002050C0, 12.0f, 30, 60, 290, 60, 18},    // a broad blue wave
      {0x00C04020, 6.0f, 30, 110, 290, 110, -14},  // a thinner red one
      {0x0030A040, 3.0f, 40, 150, 280, 170, 10},   // a fine green line
      {0x00202020, 8.0f, 160, 20, 170, 185, 25},   // a dark stroke across
  };
  for (const SSampleStroke& s : strokes) {
    if (!PaintSampleStroke(*paper, stroke, s, 48)) {
      std::fprintf(stderr, "make_sample: a stroke was refused\n");
      return 1;
    }
  }
  if (!ExportEventFile(out, doc->fileDocument(), true, 0, -1, true)) {
    std::fprintf(stderr, "make_sample: %s could not be written\n", out.c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
