// Makes the seeds of the fuzz programs (tests/data/fuzz/<reader>/) with the program's own writers:
// a document painted, set with text, a selection and rulers, saved and exported; pictures of every
// kind the importers take; the settings file. Usage: make_fuzz_seeds [output folder]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/profile.h"
#include "brush/stroke.h"
#include "document/kvi_file.h"
#include "document/kvi_paper.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "image/bmp_file.h"
#include "image/channel.h"
#include "image/tmtc.h"
#include "platform/registry.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "tools/bmp_kinds.h"
#include "tools/sample_document.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

bool Fail(const std::string& what) {
  std::fprintf(stderr, "make_fuzz_seeds: %s\n", what.c_str());
  return false;
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return bool(f);
}

// Small on purpose: seeds are mutated millions of times.
bool Documents(const fs::path& out) {
  TPaper* paper = nullptr;
  std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
  if (!doc) return Fail("no document");
  TStroke stroke(5);
  if (!BeginSampleDocument(*paper, stroke, "seed", 48, 32)) return Fail("the document could not be created");
  if (!PaintSampleStroke(*paper, stroke, {0x002050C0, 5.0f, 4, 10, 44, 12, 4}, 8) ||
      !PaintSampleStroke(*paper, stroke, {0x00C04020, 2.0f, 6, 26, 40, 20, -3}, 6))
    return Fail("a stroke was refused");
  const fs::path events = out / "event_file", playback = out / "event_playback", kvi = out / "kvi_file";
  for (const fs::path& d : {events, playback, kvi}) fs::create_directories(d);
  for (const fs::path& d : {events, playback}) {
    if (!ExportEventFile((d / "strokes_blocks.ke5").string(), doc->fileDocument(), true, 0, -1, true) ||
        !ExportEventFile((d / "strokes_stream.ke5").string(), doc->fileDocument(), false, 0, -1, false))
      return Fail("an event file could not be written");
  }
  if (SavePaperFile((kvi / "layers.kvi").string(), *paper, kKviLayers | kKviThumbnail) != 0)
    return Fail("a document could not be saved");
  if (AddSampleTextLayer(*paper, u"Ab", {6, 20}, 0x3060A0) < 0 || !AddSampleSelection(*paper, {5, 4, 20, 12}))
    return Fail("text or a selection could not be added");
  paper->setInitialtRuler();
  const uint32_t all = kKviLayers | kKviMasks | kKviThumbnail | kKviEvents | kKviRulers;
  if (SavePaperFile((kvi / "everything.kvi").string(), *paper, all) != 0) return Fail("a document could not be saved");
  return true;
}

bool Pictures(const fs::path& out) {
  const fs::path bmp = out / "bmp_import", png = out / "png_import", jpeg = out / "jpeg_import";
  for (const fs::path& d : {bmp, png, jpeg}) fs::create_directories(d);
  const SPicture two{9, 5, {0xFF000000, 0xFFFFFFFF}};
  const SPicture many{11, 6, {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF84C610, 0xFFFF00FF}};
  const struct {
    const char* name;
    const SPicture* pic;
    SBmpSpec spec;
  } kinds[] = {
      {"pal1.bmp", &two, {1, 40, false, false, 0}},
      {"pal4_topdown.bmp", &many, {4, 40, false, true, 7}},
      {"pal8_v5.bmp", &many, {8, 124, false, false, 7}},
      {"rgb16_v4_masks.bmp", &many, {16, 108, true, false, 0}},
      {"rgb24_v4.bmp", &many, {24, 108, false, false, 0}},
      {"rgba32_masks.bmp", &many, {32, 40, true, false, 0}},
      {"rgba32_v5_masks.bmp", &many, {32, 124, true, true, 0}},
  };
  for (const auto& k : kinds)
    if (!WriteBytes(bmp / k.name, MakeBmp(*k.pic, k.spec))) return Fail(k.name);

  TMTC img(13, 7);
  if (!img.isEnable()) return Fail("no image");
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 13; ++x) img.pixelAt(x, y)->all = uint32_t(x * 19) | uint32_t(y * 36) << 8 | 0x40u << 16 | uint32_t(128 + x * 9) << 24;
  TChannel grey(13, 7);
  if (!grey.isEnable()) return Fail("no channel");
  grey.PixelFill(0x80);
  if (!img.saveBitmap(bmp / "rgb24.bmp", 72) || !img.saveBitmap32(bmp / "rgba32.bmp", 300) ||
      !SaveGray8Bmp(grey, bmp / "grey8.bmp", 96))
    return Fail("a BMP could not be written");
  const uint32_t* px = &img.pixelAt(0, 0)->all;
  if (sablewick::EncodePNG((png / "rgb.png").string(), px, 13, 7, 13, {false, 150}) != 0 ||
      sablewick::EncodePNG((png / "rgba.png").string(), px, 13, 7, 13, {true, 0}) != 0)
    return Fail("a PNG could not be written");
  sablewick::JpegOptions base, progressive, greyJpeg;
  base.dpi = 300;
  progressive.progressive = true;
  greyJpeg.grayscale = true;
  if (sablewick::EncodeJPEG((jpeg / "baseline.jpg").string(), px, 13, 7, 13, base) != 0 ||
      sablewick::EncodeJPEG((jpeg / "progressive.jpg").string(), px, 13, 7, 13, progressive) != 0 ||
      sablewick::EncodeJPEG((jpeg / "grey.jpg").string(), px, 13, 7, 13, greyJpeg) != 0)
    return Fail("a JPEG could not be written");
  return true;
}

bool Settings(const fs::path& out) {
  const fs::path dir = out / "settings";
  fs::create_directories(dir);
  const fs::path file = dir / "profile.ini";
  fs::remove(file);
  platform::SetRegistryFile(file.string());
  CAppProfile profile;
  InitAppProfile(profile);
  const bool ok = SaveAppProfile(profile);
  platform::SetRegistryFile(std::string());
  return ok && fs::exists(file) ? true : Fail("the settings file could not be written");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path out = argc > 1 ? argv[1] : "tests/data/fuzz";
  if (!Documents(out) || !Pictures(out) || !Settings(out)) return 1;
  std::printf("%s\n", out.string().c_str());
  return 0;
}
