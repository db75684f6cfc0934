/*
 * Pins the tables that turn a packet's group and code into an event kind, and a kind into its
 * display name, text key and glyph. Codes of an older, single-number form lead to the same kinds.
 * Input that names no kind gives ecNop, and ecNop has an empty name and key. The last test checks
 * two record initialisers by the values and bytes they leave.
 */
#include "events/event_code.h"

#include <gtest/gtest.h>

#include <cstring>

#include "events/event_records.h"

namespace {

TEST(EventCode, PacketKinds) {
  // The fields are int so that a failure prints numbers; a uint8_t would be streamed as a
  // character.
  struct Case { int group, code; TEventCode kind; };
  // Pairs may share a kind, as (17, 16) and (18, 1) both mean a stroke, and a gap inside a known
  // group gives ecNop, as (12, 6) does right after (12, 5).
  const Case cases[] = {
      {2, 8, ecImage_Create_New},        {2, 0, ecImage_Create_New},
      {2, 254, ecEvent_Begin},           {2, 255, ecEvent_End},
      {2, 10, ecLayer_Merge_Visible},    {2, 13, ecNop},
      {4, 2, ecLayer_Erase_Clear},       {4, 9, ecLayer_Erase_Cut},
      {4, 21, ecLayer_Property_Blend_Mode}, {4, 73, ecNop},
      {4, 80, ecLayer_Transform_Free},   {5, 13, ecLayer_Delete_Link},
      {6, 9, ecMask_Fill_Flood},         {7, 2, ecLayerset_Order},
      {10, 24, ecLayer_Create_Split},    {10, 34, ecNop},
      {12, 0, ecLayer_Create_Paste},     {12, 5, ecImage_Create_Open},
      {12, 6, ecNop},                    {13, 3, ecMask_Fill_Seed},
      {14, 1, ecNop},                    {14, 36, ecRuler_Optiton_Radiant},
      {17, 16, ecLayer_Draw_Stroke},     {18, 1, ecLayer_Draw_Stroke},
      {80, 0, ecNop},                    {0, 16, ecNop},
      {1, 17, ecNop},                    {33, 2, ecLayer_Filter_Blur_MotionBlur},
      {38, 99, ecLayer_Transform_Floor2}, {35, 72, ecLayer_Draw_CloudsRocks},
      {32, 5, ecNop},                    {99, 0, ecNop},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetEventCode(static_cast<uint8_t>(c.group), static_cast<uint8_t>(c.code)), c.kind)
        << c.group << "," << c.code;
}

TEST(EventCode, NamesKeysGlyphs) {
  // EXPECT_STREQ tells a null pointer from an empty string, so a kind without a name must still
  // return a real string.
  EXPECT_STREQ(GetEventCodeName(ecNop), "");
  EXPECT_STREQ(GetEventCodeName(ecLayer_Transform_Scale_Layer2), "");
  EXPECT_STREQ(GetEventCodeName(ecLayer_Draw_Stroke), "ストローク");
  EXPECT_STREQ(GetEventCodeName(ecLayer_Fill_Seed), GetEventCodeName(ecLayer_Fill_Flood));
  EXPECT_STREQ(GetEventCodeName(static_cast<TEventCode>(200)), "");
  EXPECT_STREQ(EventCodeKeys[ecRuler_Optiton_Radiant], "ruler,option.radiant");
  EXPECT_STREQ(EventCodeKeys[ecNop], "");
  EXPECT_STREQ(EventCodeKeys[ecVisibility_Selection_Walkants], "visibility.selection.walkants");
  // The keys of 45 to 49 are stored in files as they were first written, shifted by two.
  EXPECT_STREQ(EventCodeKeys[ecLayer_Property_Link], "layer.property.draw.text");
  EXPECT_EQ(GetEventCodeGlyph(ecLayer_Draw_Stroke), kgDrawLocus);
  EXPECT_EQ(GetEventCodeGlyph(ecLayer_Property_LinkLevel_Up), kgProtectAlpha);
  EXPECT_EQ(GetEventCodeGlyph(ecEvent_Undo), kgMenu);
  EXPECT_EQ(GetEventCodeGlyph(ecRuler_Optiton_Radiant), kgRuler);
}

TEST(EventCode, OlderFormatCodes) {
  struct Case { int16_t code; TEventCode kind; };
  // 531 still names a kind and 532 gives ecNop, which pins that edge; -1 is the end event, so the
  // code has to stay signed.
  const Case cases[] = {{-1, ecEvent_End}, {5, ecNop}, {0, ecLayer_Draw_Stroke},
                        {305, ecLayer_Draw_Stroke}, {277, ecLayer_Property_Visibility},
                        {520, ecImage_Create_New}, {531, ecVisibleLayer_Adjustment_Invert},
                        {532, ecNop}, {304, ecLayer_Figure_Polygon}};
  for (const auto& c : cases) EXPECT_EQ(ConvertOldEventCode(c.code), c.kind) << c.code;
}

TEST(EventCode, RecordInitialisers) {
  SEvFilterComplex fc;
  // A leftover value that the initialiser has to clear.
  fc.data[3] = 99;
  InitEvFilterComplex(fc, 2, 3, 63, 1);
  EXPECT_EQ(fc.allLen, 63);
  EXPECT_EQ(fc.data[3], 0u);
  // 300 * 300 is 90000, of which 16 bits keep 90000 - 65536 = 24464.
  InitEvFilterComplex(fc, 0, 0, 300, 300);
  EXPECT_EQ(fc.allLen, static_cast<uint16_t>(90000));  // the stored product is 16-bit

  SEvGradType gt;
  gt.res2 = 5;
  InitEvGradType(gt, 1, 2, 3, 0x12345, 48);
  const auto b = EncodeRecord(gt);
  // 0x12345 keeps its low 16 bits, 0x2345, written low byte first as 0x45, 0x23. The 5 put into
  // res2 must appear nowhere in the twelve bytes.
  const std::vector<uint8_t> want = {1, 2, 3, 0, 0x45, 0x23, 48, 0, 0, 0, 0, 0};
  EXPECT_EQ(b, want);
}

}  // namespace
