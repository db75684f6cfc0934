// A text cell as a character record and back: every field survives the bytes, the style bits mean
// what the document file says they mean, and a record that breaks the format gives no cell.
#include "events/event_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a cell whose values make a loss show up: a character outside ASCII, a negative kerning
// that would lose its sign if read as unsigned, a colour using all four bytes, and border and
// antialias set while outline stays off.
std::unique_ptr<TEditTextData> SampleCell()
{
    auto cell = std::make_unique<TEditTextData>();
    TEditTextData& c = *cell;
    c.FCharacter = u'\u00E9';
    TFont f;
    f.name = u"DejaVu Sans";
    f.charset = 0;
    f.size = 201;
    f.style = kFontStyleItalic | kFontStyleUnderline;
    c.FFontData = std::make_unique<TFontData>(f);
    c.FFontData->FTextInfo.tmHeight = 280;
    c.FFontData->FTextInfo.tmAscent = 210;
    c.FFontData->FTextInfo.tmDescent = 70;
    c.FFontData->FGlyphInfo.gmBlackBoxX = 90;
    c.FFontData->FGlyphInfo.gmBlackBoxY = 120;
    c.FFontData->FGlyphInfo.gmptGlyphOriginX = 7;
    c.FFontData->FGlyphInfo.gmptGlyphOriginY = 118;
    c.FFontData->FGlyphInfo.gmCellIncX = 101;
    c.FStyleData.kerning = -4;
    c.FStyleData.leading = 9;
    c.FStyleData.color.all = 0xFF2040C0;
    c.FStyleData.border = true;
    c.FStyleData.antialias = true;
    // Values such as 1.5 and 300.25 are exact in binary floating point, so the test can compare
    // the returned point with plain equality.
    c.outLine = {{{1.5f, 2.0f}, {300.25f, 2.0f}}, {{300.25f, 2.0f}, {1.5f, 2.0f}}};
    return cell;
}

// The bytes of a 47 record as the recorder writes them, and its decoded header.
std::vector<uint8_t> RecordBytes(const SEvTextChar& ch, SEvCharRecord& rec)
{
    rec = ch.rec;
    // The count is derived from the outline list and set before encoding, because CellFromTextChar
    // refuses a record whose announced count differs from the bytes it is given.
    rec.outlineBytes = uint16_t(ch.outline.size() * SEvTextOutLineData::kSize);
    std::vector<uint8_t> p = EncodeRecord(rec);
    // The writer appends to p, so the segments land directly behind the fixed-size header.
    EvWriter w(p);
    for (const SEvTextOutLineData& s : ch.outline) s.write(w);
    SEvCharRecord back;
    EXPECT_TRUE(DecodeRecord(p.data(), SEvCharRecord::kSize, back));
    // Callers get the decoded header, not the one that was encoded, so their checks see values
    // that went through the bytes.
    rec = back;
    return p;
}

TEST(EventText, ACellSurvivesItsRecord)
{
    const auto cell = SampleCell();
    const TEditTextData& c = *cell;
    SEvCharRecord rec;
    const std::vector<uint8_t> p = RecordBytes(TextCharFromCell(c), rec);
    // Italic is bit 0 and bold bit 1, as the document file stores them.
    EXPECT_EQ(rec.style & 0xFu, 1u | 4u);
    // Mask 0x70 covers bits 4 to 6, so a result of 16 also shows that bits 5 and 6 are clear.
    EXPECT_EQ(rec.style & 0x70u, 16u);
    EXPECT_TRUE(rec.style & 128u);
    auto back = CellFromTextChar(rec, p.data() + SEvCharRecord::kSize, p.size() - SEvCharRecord::kSize);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->FCharacter, c.FCharacter);
    EXPECT_EQ(back->FFontData->FFont->name, u"DejaVu Sans");
    EXPECT_EQ(back->FFontData->FFont->charset, 0);
    EXPECT_EQ(back->FFontData->FFont->size, 201);
    EXPECT_EQ(back->FFontData->FFont->style, kFontStyleItalic | kFontStyleUnderline);
    EXPECT_EQ(back->FFontData->FTextInfo.tmAscent, 210);
    EXPECT_EQ(back->FFontData->FGlyphInfo.gmptGlyphOriginY, 118);
    EXPECT_EQ(back->FFontData->FGlyphInfo.gmCellIncX, 101);
    EXPECT_EQ(back->FStyleData.kerning, -4);
    EXPECT_EQ(back->FStyleData.leading, 9);
    EXPECT_EQ(back->FStyleData.color.all, 0xFF2040C0u);
    EXPECT_TRUE(back->FStyleData.border);
    EXPECT_FALSE(back->FStyleData.outline);
    EXPECT_TRUE(back->FStyleData.antialias);
    ASSERT_EQ(back->outLine.size(), 2u);
    EXPECT_EQ(back->outLine[0].endPoint.x, 300.25f);

    // A bold record makes a bold font.
    rec.style = 2;
    // The whole style value is now 2, so italic and underline must vanish too; the outline count
    // is unchanged and still matches the bytes passed.
    back = CellFromTextChar(rec, p.data() + SEvCharRecord::kSize, p.size() - SEvCharRecord::kSize);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->FFontData->FFont->style, kFontStyleBold);
    // A blank has no outline and is still a cell.
    rec.outlineBytes = 0;
    // A null pointer is acceptable here because both the announced count and the given length are
    // 0.
    EXPECT_NE(CellFromTextChar(rec, nullptr, 0), nullptr);
}

TEST(EventText, FaceNamesAreCutToTheRecordAndLongerOnesRefused)
{
    const auto cell = SampleCell();
    TEditTextData& c = *cell;
    // The name is longer than the record can hold, and its fourth character has no place in the
    // stored form. It becomes a single '?', so the characters after it keep their positions.
    c.FFontData->FFont->name = std::u16string(200, u'F');
    c.FFontData->FFont->name[3] = u'\u6C38';
    SEvCharRecord rec;
    std::vector<uint8_t> p = RecordBytes(TextCharFromCell(c), rec);
    EXPECT_EQ(rec.faceLen, kTextFaceNameMax);
    auto back = CellFromTextChar(rec, p.data() + SEvCharRecord::kSize, p.size() - SEvCharRecord::kSize);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->FFontData->FFont->name.size(), kTextFaceNameMax);
    EXPECT_EQ(back->FFontData->FFont->name[3], u'?');

    struct Case {
        const char* what;
        uint8_t faceLen;
        uint16_t announced;
        size_t given;
    } cases[] = {
        {"face name of 125", 125, 32, 32},
        {"face name of 200", 200, 32, 32},
        {"outline not whole segments", 3, 20, 20},
        {"fewer outline bytes than announced", 3, 32, 16},
        {"more outline bytes than announced", 3, 16, 32},
    };
    // 64 bytes cover the largest length given in the cases, 32. Apart from the two fields
    // overwritten in the loop, the header is the one accepted above, so each refusal comes from
    // the case's own values.
    const std::vector<uint8_t> outline(64, 0);
    for (const Case& k : cases) {
        rec.faceLen = k.faceLen;
        rec.outlineBytes = k.announced;
        EXPECT_EQ(CellFromTextChar(rec, outline.data(), k.given), nullptr) << k.what;
    }
}

}  // namespace
