// Makes the seeds of the fuzz programs (tests/data/fuzz/<reader>/) with the program's own writers:
// a document painted, set with text, a selection and rulers, saved and exported; pictures of every
// kind the importers take; the settings file; brush, nib and tone sets and palettes; an older event
// stream. Usage: make_fuzz_seeds [output folder]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/profile.h"
#include "brush/brush_set_file.h"
#include "brush/grad_mngr.h"
#include "brush/gradient_set_file.h"
#include "brush/nib_set_file.h"
#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/stroke.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "brush/tone_set_file.h"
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
#include "tests/events/wpe_stream_builder.h"
#include "tools/bmp_kinds.h"
#include "tools/sample_document.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

// Prints one line to stderr and returns false, which lets a bool function leave with "return
// Fail(...)" in a single statement.
bool Fail(const std::string& what) {
  std::fprintf(stderr, "make_fuzz_seeds: %s\n", what.c_str());
  return false;
}

// Binary mode keeps the bytes untranslated, and trunc makes a second run replace the seed instead
// of adding to it. Where the folder is not there the open fails, the write then does nothing, and
// the stream's state comes back as false.
bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return bool(f);
}

// Small on purpose: seeds are mutated millions of times.
bool Documents(const fs::path& out) {
  // The call fills paper as a second way into the document that doc holds. Nothing here frees
  // paper, and doc has to stay alive until the last save below.
  TPaper* paper = nullptr;
  std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
  if (!doc) return Fail("no document");
  TStroke stroke(5);
  if (!BeginSampleDocument(*paper, stroke, "seed", 48, 32)) return Fail("the document could not be created");
  if (!PaintSampleStroke(*paper, stroke, {0x002050C0, 5.0f, 4, 10, 44, 12, 4}, 8) ||
      !PaintSampleStroke(*paper, stroke, {0x00C04020, 2.0f, 6, 26, 40, 20, -3}, 6))
    return Fail("a stroke was refused");
  // Each folder is named after the reader its seeds are for. The two event files are written
  // twice, because event_file and event_playback are fed the same streams.
  const fs::path events = out / "event_file", playback = out / "event_playback", kvi = out / "kvi_file";
  for (const fs::path& d : {events, playback, kvi}) fs::create_directories(d);
  for (const fs::path& d : {events, playback}) {
    if (!ExportEventFile((d / "strokes_blocks.ke5").string(), doc->fileDocument(), true, 0, -1, true) ||
        !ExportEventFile((d / "strokes_stream.ke5").string(), doc->fileDocument(), false, 0, -1, false))
      return Fail("an event file could not be written");
  }
  // Saved before the text, the selection and the rulers are added, so layers.kvi holds the two
  // strokes alone. Moving this below the next step would make both files describe the same
  // document.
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
  // The odd sizes make rows end in padding. At 9 pixels of 1 bit a row needs 2 bytes and is stored
  // in 4; at 11 pixels of 24 bits it needs 33 and is stored in 36.
  const SPicture two{9, 5, {0xFF000000, 0xFFFFFFFF}};
  const SPicture many{11, 6, {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF84C610, 0xFFFF00FF}};
  const struct {
    const char* name;
    const SPicture* pic;
    // The values follow SBmpSpec's order: bits, header size, bitfields, topDown, clrUsed. A
    // clrUsed of 7 is the number of colours in many, so a palette shorter than the depth allows is
    // stored; pal1 leaves it 0 and gets the full 2 entries.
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
  // No channel runs over into the next: blue ends at 12 * 19 = 228, green at 6 * 36 = 216, red
  // stays 0x40 and alpha goes from 128 to 236. With larger factors or a larger picture the shifted
  // parts would mix.
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 13; ++x) img.pixelAt(x, y)->all = uint32_t(x * 19) | uint32_t(y * 36) << 8 | 0x40u << 16 | uint32_t(128 + x * 9) << 24;
  TChannel grey(13, 7);
  if (!grey.isEnable()) return Fail("no channel");
  grey.PixelFill(0x80);
  if (!img.saveBitmap(bmp / "rgb24.bmp", 72) || !img.saveBitmap32(bmp / "rgba32.bmp", 300) ||
      !SaveGray8Bmp(grey, bmp / "grey8.bmp", 96))
    return Fail("a BMP could not be written");
  // The encoders get a bare pointer to the first pixel and the sizes, so img has to outlive the
  // PNG and JPEG calls below.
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
  // A file left by an earlier run would satisfy the exists() test at the end even if nothing were
  // written now, so it goes first. Removing a file that is not there is no error.
  fs::remove(file);
  platform::SetRegistryFile(file.string());
  CAppProfile profile;
  InitAppProfile(profile);
  // The result is kept instead of returned at once, so that the registry file is set back after a
  // failed save too.
  const bool ok = SaveAppProfile(profile);
  platform::SetRegistryFile(std::string());
  return ok && fs::exists(file) ? true : Fail("the settings file could not be written");
}

// A few items of each set, one of them with its picture: the default sets are larger than a seed
// needs to be.
bool PresetSets(const fs::path& out) {
  const fs::path gradients = out / "gradient_set";
  fs::create_directories(gradients);
  CGradMngr gradientSet(false);
  // Items are deleted from the end, which leaves the first three defaults in their order and needs
  // no renumbering while the loop runs.
  if (!gradientSet.makeDefault()) return Fail("no default gradients");
  while (gradientSet.Count() > 3) gradientSet.deleteGrad(gradientSet.Count() - 1);
  if (SaveGradientSet((gradients / "three.kgs").string(), gradientSet) != 0)
    return Fail("a gradient set could not be written");

  const fs::path brushes = out / "brush_set", nibs = out / "nib_set", tones = out / "tone_set",
                 palettes = out / "palette";
  for (const fs::path& d : {brushes, nibs, tones, palettes}) fs::create_directories(d);
  TChannel picture(6, 4);
  if (!picture.isEnable()) return Fail("no channel");
  // The 24 pixels all differ: a step in x adds 40, while y adds at most 27. The largest, 5 * 40 +
  // 3 * 9 = 227, still fits a byte.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) *picture.seek(x, y) = uint8_t(x * 40 + y * 9);

  CPenMethodMngr brushSet;
  // Two defaults stay and the brush built below makes the third, as the file's name says. The nib
  // set further down is put together the same way.
  if (!brushSet.makeDefault()) return Fail("no default brushes");
  while (brushSet.Count() > 2) brushSet.deleteMethod(brushSet.Count() - 1);
  TPaintParam water{uint8_t(pmWaterColor5)};
  TMTC icon(8, 6);
  if (!icon.isEnable()) return Fail("no icon");
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) icon.pixelAt(x, y)->all = 0xFF000000u | uint32_t(x * 30) << 8 | uint32_t(y * 40);
  water.SetIconImage(&icon);
  water.SetShapeImage(&picture);
  auto brush = std::make_unique<CPenMethodObj>();
  // The shape object is attached before Write fills the brush, and the brush goes to the set only
  // after Write has succeeded. After the move the local pointer is empty.
  brush->attachShape(std::make_unique<CPenShapeObj>());
  if (!water.Write(brush.get())) return Fail("a brush could not be made");
  brushSet.appendMethod(std::move(brush));
  if (WriteBrushSet((brushes / "three.pmt").string(), brushSet) != 0) return Fail("a brush set could not be written");

  CPenShapeMngr nibSet;
  if (!nibSet.makeDefault()) return Fail("no default nibs");
  while (nibSet.Count() > 2) nibSet.deleteShape(nibSet.Count() - 1);
  auto nib = std::make_unique<CPenShapeObj>();
  if (!nib->setImage(picture, true)) return Fail("an image nib could not be made");
  nibSet.appendShape(std::move(nib));
  if (WriteNibSet((nibs / "three.psh").string(), nibSet) != 0) return Fail("a nib set could not be written");

  CToneMngr toneSet;
  SToneAttr tone;
  // Gives every field a value first; the lines after it set just the five that this tone changes.
  InitToneAttr(tone);
  tone.pattern = tptDiamond;
  tone.dpi = 600;
  tone.line = 50;
  tone.percent = 35;
  tone.degree = 45;
  const sPos offset{1, 2};
  // The append calls report failure with a negative number, so an index of 0 counts as success.
  // Each of the three goes in by a different overload or method, which puts three kinds of pattern
  // into one file.
  if (toneSet.appendPattern(24, 24, 8, 2) < 0) return Fail("a dot pattern could not be made");
  if (toneSet.appendTone(tone, true, nullptr) < 0) return Fail("a tone could not be made");
  if (toneSet.appendPattern(picture, 80, &offset) < 0) return Fail("a picture pattern could not be made");
  if (SaveToneSet((tones / "three.kts").string(), toneSet) != 0) return Fail("a tone set could not be written");

  TSwatchMngr swatches;
  if (!swatches.MakeDefault()) return Fail("no default swatches");
  while (swatches.ItemCount() > 12) swatches.DeleteItem(swatches.ItemCount() - 1);
  // Save gets nothing but the path, so the four calls differ only in the file's extension. On
  // failure the message is the name of the file.
  for (const char* name : {"twelve.kpl", "twelve.txt", "twelve.pcs", "twelve.aco"})
    if (!swatches.Save((palettes / name).string())) return Fail(name);
  return true;
}

// Older streams of the records the player draws with: strokes (the blur among them) and a fill on
// one layer; layers added, filled, cut, moved and undone, with polygons and a line.
bool OlderStreams(const fs::path& out) {
  const fs::path dir = out / "wpe_playback";
  fs::create_directories(dir);
  // A record is its code followed by fields in the order of the calls, each as wide as the call's
  // name says. A field left out or given another width would shift everything after it.
  WpeStream strokes;
  strokes.create(40, 30)
      .stroke(0, 0, 0x2050C0, 3 * 256, {{4, 5, 600}, {20, 9, 900}, {33, 22, 400}})
      .stroke(2, 0, 0xC04020, 2 * 256, {{30, 4, 1024}, {8, 25, 700}})
      .stroke(4, 0, 0, 5 * 256, {{6, 6, 800}, {30, 20, 1024}, {36, 8, 500}})
      .code(296).u8(0).i16(10).i16(12).i16(8).i16(6).u8(0).u8(160).u8(40)
      .end();
  WpeStream layers;
  layers.create(48, 40);
  layers.code(513).u8(10).u8(20).u8(30);
  layers.code(256).u8(1);
  layers.code(293).u8(1).u8(0).u8(200).u8(0);
  layers.code(295).u8(1).i16(4).i16(6).i16(3).i16(5);
  // The u16(3) counts the points that follow as pairs of i16: (20, 20), (30, 20) and (25, 30). The
  // next record has its count and points in the same form, so a changed count needs as many pairs.
  layers.code(304).u8(0).u8(0).u8(0).u8(255).u16(3).i16(20).i16(20).i16(30).i16(20).i16(25).i16(30);
  layers.code(297).u8(1).u16(3).i16(30).i16(2).i16(40).i16(2).i16(35).i16(12);
  layers.code(305).strokeHeader(0, 255, 0, 0, 0, {0, 512, 256, 256, 0, 0}).i16(0).i16(2).i16(16).i16(30).i16(16);
  layers.code(272).u8(1);
  layers.code(289).u8(0).code(291).u8(0).code(274).u8(1).u8(0).code(276).u8(0).u8(3);
  layers.code(519).u8(0).code(518);
  layers.end();
  return WriteBytes(dir / "strokes.wpe", strokes.bytes) && WriteBytes(dir / "layers.wpe", layers.bytes)
             ? true
             : Fail("an older stream could not be written");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path out = argc > 1 ? argv[1] : "tests/data/fuzz";
  // The first step that fails ends the run with 1 and has already printed its reason. Seeds
  // written by the steps before it stay on disk.
  if (!Documents(out) || !Pictures(out) || !Settings(out) || !PresetSets(out) || !OlderStreams(out)) return 1;
  std::printf("%s\n", out.string().c_str());
  return 0;
}
