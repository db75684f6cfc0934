#include "document/chunk_layer.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "aids/text_data.h"
#include "document/chunk_blocks.h"
#include "document/chunk_io.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "base/progress.h"
#include "base/byte_fields.h"
#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

constexpr int64_t kTextHeaderBytes = 48;
constexpr int64_t kCharChunkBytes = 240;
constexpr size_t kFaceNameMax = 124;

void SetMsg(TProgressDlg* p, const std::string& what, bool saving)
{
    if (p) p->setMsg2(FormatResString(saving ? rsSavingFmt : rsLoadingFmt, what.c_str()));
}

}  // namespace

SOlyHeader MakeOlyHeader(const CLayerData& ld)
{
    SOlyHeader h;
    const CBlockVMTC* img = ld.Image();
    h.index = ld.getIndex();
    h.flags = kOlyDitherValid;
    if (ld.Visible()) h.flags |= kOlyVisible;
    if (ld.MaskProtected()) h.flags |= kOlyProtected;
    if (ld.ditherEnable) h.flags |= kOlyDitherEnable;
    if (ld.IsExpand()) h.flags |= kOlyExpanded;
    h.mode = uint8_t(ld.Mode());
    h.trans = ld.Trans();
    if (img) {
        h.blkSize = img->BlockSize();
        h.repSize = img->RepeatSize();
        h.imgSize = {img->Width(), img->Height()};
        h.bgCol = img->BgCol();
    }
    h.viewPos = ld.viewPos;
    h.viewSize = ld.viewSize;
    h.nameLength = uint16_t(EncodeTitle(ld.title).byteLength + 1);
    h.version = ld.Mode() <= LM_STD ? 0 : 1;
    h.dither = ld.dither;
    h.groupLevel = uint8_t(ld.getGroupLevel());
    h.underLyrClip = ld.isClipped() ? 1 : 0;
    h.layerType = uint8_t(ld.LayerType());
    h.dizSeed = ld.DitherState().val;
    h.linkID = uint16_t(ld.getLinkIndex());
    return h;
}

void EncodeOlyHeader(const SOlyHeader& h, uint8_t out[kOlyHeaderBytes])
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.i32(h.index);
    w.u16(h.flags);
    w.u8(h.mode);
    w.u8(h.trans);
    for (const sSize* s : {&h.blkSize, &h.repSize, &h.imgSize}) {
        w.i32(s->x);
        w.i32(s->y);
    }
    w.i32(h.viewPos.x);
    w.i32(h.viewPos.y);
    w.i32(h.viewSize.x);
    w.i32(h.viewSize.y);
    w.u32(h.bgCol);
    w.u16(h.nameLength);
    w.u16(h.version);
    w.u8(h.dither);
    w.u8(h.groupLevel);
    w.u8(h.underLyrClip);
    w.u8(h.layerType);
    w.u32(h.dizSeed);
    w.u16(h.linkID);
    w.zeros(6);
    std::copy(b.begin(), b.end(), out);
}

SOlyHeader DecodeOlyHeader(const uint8_t in[kOlyHeaderBytes])
{
    EvReader r(in, kOlyHeaderBytes);
    SOlyHeader h;
    h.index = r.i32();
    h.flags = r.u16();
    h.mode = r.u8();
    h.trans = r.u8();
    for (sSize* s : {&h.blkSize, &h.repSize, &h.imgSize}) {
        s->x = r.i32();
        s->y = r.i32();
    }
    h.viewPos.x = r.i32();
    h.viewPos.y = r.i32();
    h.viewSize.x = r.i32();
    h.viewSize.y = r.i32();
    h.bgCol = r.u32();
    h.nameLength = r.u16();
    h.version = r.u16();
    h.dither = r.u8();
    h.groupLevel = r.u8();
    h.underLyrClip = r.u8();
    h.layerType = r.u8();
    h.dizSeed = r.u32();
    h.linkID = r.u16();
    return h;
}

int WriteLayerChunk(TStream& s, const CLayerData& ld, uint32_t* length)
{
    const SStoredTitle title = EncodeTitle(ld.title);
    const uint32_t size = kOlyHeaderBytes + uint32_t(title.bytes.size());
    if (length) {
        *length = size + 8;
        return kKviOk;
    }
    std::vector<uint8_t> b(8 + kOlyHeaderBytes);
    {
        std::vector<uint8_t> hdr;
        EvWriter w(hdr);
        w.u32(kTagKLYR);
        w.u32(size);
        std::copy(hdr.begin(), hdr.end(), b.begin());
    }
    EncodeOlyHeader(MakeOlyHeader(ld), b.data() + 8);
    b.insert(b.end(), title.bytes.begin(), title.bytes.end());
    return s.WriteBuffer(b.data(), int64_t(b.size())) ? kKviOk : kKviShortWrite;
}

int WriteLayer(TStream& s, const CLayerData& ld)
{
    int rc = WriteLayerChunk(s, ld, nullptr);
    if (rc != kKviOk) return rc;
    if (ld.Image()) {
        if (ld.Image()->BlockUnitSize() != 32) return kKviLayerBlockSize;
        rc = WriteBlockRuns(s, *ld.Image(), kLayerBlockFormat);
        if (rc != kKviOk) return rc;
    }
    if (ld.isTextLayer()) {
        static const TFontList empty;
        rc = WriteTextData(s, ld.textList() ? *ld.textList() : empty, ld.textDstPos(), ld.textBox());
    }
    return rc;
}

int WriteLayers(TStream& s, const CLayerMngr& mngr, TProgressDlg* progress, int* firstError)
{
    int written = 0;
    for (int32_t i = 0; i < mngr.getLayerCount(); ++i) {
        const CLayerData* ld = mngr.getLayer(i);
        int rc = kKviOk;
        const bool goOn = WriteListedItem(s, progress, rsLayer, ld->title, [&] { return rc = WriteLayer(s, *ld); }, firstError);
        if (rc == kKviOk) ++written;
        if (!goOn) break;
    }
    return written;
}

namespace {

// Fields no layer can have are refused before anything is made from them.
int CheckOlyHeader(const SOlyHeader& h)
{
    if (h.version > 1) return kKviVersion;
    if (!IsValidLayerMode(h.mode) || h.layerType >= ltMax || h.groupLevel > kMaxGroupLevel) return kKviBadContent;
    if (h.imgSize.x < 1 || h.imgSize.y < 1) return kKviBadContent;
    if (h.imgSize.x > kMaxStoredLayerEdge || h.imgSize.y > kMaxStoredLayerEdge) return kKviTooLarge;
    if (h.repSize.x != (h.imgSize.x + 31) / 32 || h.repSize.y != (h.imgSize.y + 31) / 32) return kKviLayerLengths;
    return kKviOk;
}

int ReadLayerBody(TStream& s, CLayerMngr& mngr, uint32_t chunkSize, TProgressDlg* progress)
{
    if (chunkSize < kOlyHeaderBytes) return kKviWrongSize;
    uint8_t hb[kOlyHeaderBytes];
    if (!s.ReadBuffer(hb, kOlyHeaderBytes)) return kKviShortRead;
    const SOlyHeader h = DecodeOlyHeader(hb);
    int rc = CheckOlyHeader(h);
    if (rc != kKviOk) return rc;
    // The title comes before the layer is made, so a damaged chunk leaves no half layer.
    const uint32_t titleBytes = chunkSize - kOlyHeaderBytes;
    if (int64_t(titleBytes) > s.BytesLeft()) return kKviShortRead;
    std::string title;
    rc = DocumentFileVersion() <= 1 ? ReadAnsiText(s, titleBytes, title) : ReadWideText(s, titleBytes, title);
    if (rc != kKviOk) return rc;
    // Every layer of the file is still in the stack: a failed one stays with what it read.
    int64_t before = 0;
    for (int32_t i = 0; i < mngr.getLayerCount(); ++i)
        if (const CBlockVMTC* img = mngr.getLayer(i)->Image()) before += img->blockCount();
    if (!StreamCanHoldRuns(s, int64_t(h.repSize.x) * h.repSize.y, before)) return kKviShortRead;

    const int32_t idx = mngr.insertLayer(h.index, h.imgSize.x, h.imgSize.y, TLayerMode(h.mode),
                                         eLayerType(h.layerType), false, h.trans, (h.flags & kOlyVisible) != 0);
    CLayerData* ld = mngr.getLayer(idx);
    if (idx < 0 || !ld) return kKviLayerCreate;
    ld->viewPos = h.viewPos;
    // Every layer of a document is viewed at the paper's size, and its list preview is sized from
    // that view. Earlier versions saved text layers merged down with the view of the texts' boxes
    // alone: the stored view is not trusted, the paper is the view of every layer read.
    ld->viewSize = mngr.PaperSize();
    ld->setMaskProtected((h.flags & kOlyProtected) != 0);
    ld->SetLayerType(eLayerType(h.layerType));
    if (!(h.flags & kOlyExpanded)) ld->ChangeExpand();
    if (h.flags & kOlyDitherValid) {
        ld->ditherEnable = (h.flags & kOlyDitherEnable) != 0;
        ld->dither = h.dither;
        ld->setDitherState(h.dizSeed);
    }
    ld->setGroupLevel(h.groupLevel);
    ld->ChangeUnderLyrClip(h.underLyrClip != 0);
    ld->setLinkIndex(h.linkID);
    ld->title = title;
    SetMsg(progress, title, false);

    rc = ReadBlockRuns(s, *ld->Image(), kLayerBlockFormat);
    // A layer that failed part way stays with what was read; its reduced levels and preview
    // must show that, not the empty layer it was made as.
    ld->Image()->shrinkMemory(false);
    ld->updateMipmapCaches();
    ld->resizePreview();
    ld->updatePreview();
    if (rc != kKviOk) return rc;
    if (ld->isTextLayer()) {
        rc = ReadTextData(s, *ld);
        // The file keeps the characters and their outlines, not their pictures: the glyphs are
        // rendered from the outlines and the text drawn, so the layer shows what was saved.
        if (rc == kKviOk) {
            ld->redrawText();
            ld->updatePreview();
        }
    }
    return rc;
}

}  // namespace

int ReadLayerChunk(TStream& s, CLayerMngr& mngr, uint32_t chunkSize, TProgressDlg* progress)
{
    return ReadChunkCounted(progress, [&] { return ReadLayerBody(s, mngr, chunkSize, progress); });
}

// ---- text layers ----

int WriteTextData(TStream& s, const TFontList& list, const sPos& dstPos, const sBox& box)
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(kTagKLTC);
    w.u32(40);
    w.i32(dstPos.x);
    w.i32(dstPos.y);
    w.i32(box.x);
    w.i32(box.y);
    w.i32(box.w);
    w.i32(box.h);
    w.u32(uint32_t(list.Count()));
    w.u16(uint16_t(list.FAlign));
    w.u16(list.FVert ? 1 : 0);
    w.zeros(8);
    if (!s.WriteBuffer(b.data(), int64_t(b.size()))) return kKviShortWrite;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TEditTextData& c = *list.Items(i);
        b.clear();
        w.u32(kTagKLCC);
        w.u32(232);
        w.u16(uint16_t(c.FCharacter));
        const TFont* font = c.FFontData ? c.FFontData->FFont.get() : nullptr;
        const std::u16string name = font ? font->name.substr(0, kFaceNameMax) : std::u16string();
        w.u8(uint8_t(name.size()));
        for (char16_t ch : name) w.u8(ch < 0x100 ? uint8_t(ch) : uint8_t('?'));
        w.zeros(kFaceNameMax - name.size());
        w.u16(font ? font->charset : 1);
        w.u16(font ? uint16_t(font->size) : 0);
        static const TEXTMETRICW noText{};
        static const GLYPHMETRICS noGlyph{};
        const size_t tm = b.size();
        (c.FFontData ? c.FFontData->FTextInfo : noText).write(w);
        b.resize(tm + TEXTMETRICW::kSize);
        const size_t gm = b.size();
        (c.FFontData ? c.FFontData->FGlyphInfo : noGlyph).write(w);
        b.resize(gm + GLYPHMETRICS::kSize);
        w.u16(uint16_t(c.FStyleData.kerning));
        w.u16(uint16_t(c.FStyleData.leading));
        w.u16(0);
        uint32_t flags = font ? (font->style & 0x0F) : 0;
        if (c.FStyleData.border) flags |= 0x10;
        if (c.FStyleData.outline) flags |= 0x20;
        if (c.FStyleData.antialias) flags |= 0x80;
        w.u32(flags);
        w.u8(c.FStyleData.color.B);
        w.u8(c.FStyleData.color.G);
        w.u8(c.FStyleData.color.R);
        w.u8(c.FStyleData.color.A);
        // The length field has 16 bits: an outline beyond 4095 segments keeps its first ones.
        const size_t segs = std::min<size_t>(c.outLine.size(), 0xFFFF / 16);
        w.u16(uint16_t(segs * 16));
        w.zeros(5);
        for (size_t k = 0; k < segs; ++k) {
            w.f32(c.outLine[k].startPoint.x);
            w.f32(c.outLine[k].startPoint.y);
            w.f32(c.outLine[k].endPoint.x);
            w.f32(c.outLine[k].endPoint.y);
        }
        if (!s.WriteBuffer(b.data(), int64_t(b.size()))) return kKviShortWrite;
    }
    return kKviOk;
}

namespace {

// Far beyond any text a user can set, and far from where 32-bit layout arithmetic overflows.
constexpr int64_t kMaxTextReach = int64_t(1) << 29;

// The farthest the layout of list could carry a position from the origin: every metric, kerning
// and leading taken at its largest, all along the text.
int64_t TextReach(const TFontList& list, const sPos& dst, const sBox& box)
{
    int64_t reach = std::abs(int64_t(dst.x)) + std::abs(int64_t(dst.y)) + std::abs(int64_t(box.x)) +
                    std::abs(int64_t(box.y)) + box.w + box.h;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TEditTextData* c = list.Items(i);
        if (!c) continue;
        reach += std::abs(int64_t(c->FStyleData.kerning)) + std::abs(int64_t(c->FStyleData.leading));
        if (!c->FFontData) continue;
        const TEXTMETRICW& tm = c->FFontData->FTextInfo;
        const GLYPHMETRICS& gm = c->FFontData->FGlyphInfo;
        for (int32_t v : {tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading, tm.tmMaxCharWidth,
                          gm.gmptGlyphOriginX, gm.gmptGlyphOriginY, int32_t(gm.gmCellIncX), int32_t(gm.gmCellIncY)})
            reach += std::abs(int64_t(v));
        reach += int64_t(gm.gmBlackBoxX) + int64_t(gm.gmBlackBoxY);
    }
    return reach;
}

}  // namespace

int ReadTextData(TStream& s, CLayerData& ld)
{
    uint8_t hb[kTextHeaderBytes];
    if (!s.ReadBuffer(hb, kTextHeaderBytes)) return kKviShortRead;
    EvReader r(hb, sizeof hb);
    if (r.u32() != kTagKLTC) return kKviWrongTag;
    r.u32();
    sPos dst;
    dst.x = r.i32();
    dst.y = r.i32();
    sBox box;
    box.x = r.i32();
    box.y = r.i32();
    box.w = r.i32();
    box.h = r.i32();
    const uint32_t count = r.u32();
    // Text lies on or around the paper: positions and sizes beyond the largest layer are damage.
    const auto near = [](int32_t v) { return v >= -kMaxStoredLayerEdge && v <= kMaxStoredLayerEdge; };
    if (!near(dst.x) || !near(dst.y) || !near(box.x) || !near(box.y) || box.w < 0 || box.h < 0 ||
        box.w > kMaxStoredLayerEdge || box.h > kMaxStoredLayerEdge || int64_t(box.w) * box.h > kMaxStoredTextBoxPixels)
        return kKviBadContent;
    const uint16_t align = r.u16();
    const uint16_t vert = r.u16();
    // Every character takes at least its fixed chunk: a count the file cannot hold is damage.
    if (uint64_t(count) * uint64_t(kCharChunkBytes) > uint64_t(s.BytesLeft())) return kKviShortRead;
    ld.setTextDstPos(dst);
    ld.setTextBox(box);
    auto list = std::make_unique<TFontList>();
    list->FAlign = align <= taRight ? TTextAlignType(align) : taLeft;
    list->FVert = vert != 0;
    int rc = kKviOk;
    for (uint32_t i = 0; i < count && rc == kKviOk; ++i) {
        uint8_t cb[kCharChunkBytes];
        if (!s.ReadBuffer(cb, kCharChunkBytes)) {
            rc = kKviShortRead;
            break;
        }
        EvReader c(cb, sizeof cb);
        if (c.u32() != kTagKLCC) {
            rc = kKviWrongTag;
            break;
        }
        c.u32();
        auto cell = std::make_unique<TEditTextData>();
        cell->FCharacter = char16_t(c.u16());
        TFont font;
        const uint8_t nameLen = c.u8();
        uint8_t name[kFaceNameMax];
        c.bytes(name, kFaceNameMax);
        for (size_t k = 0; k < std::min<size_t>(nameLen, kFaceNameMax); ++k) font.name += char16_t(name[k]);
        font.charset = uint8_t(c.u16());
        font.size = c.u16();
        auto fd = std::make_unique<TFontData>(font);
        fd->FTextInfo.read(c);
        c.skip(TEXTMETRICW::kSize - size_t(c.pos() - (8 + 2 + 125 + 4)));
        const size_t gmStart = 8 + 2 + 125 + 4 + TEXTMETRICW::kSize;
        fd->FGlyphInfo.read(c);
        c.skip(GLYPHMETRICS::kSize - (c.pos() - gmStart));
        // The low 16 bits of kerning and leading, which the text tool lets go below zero: read
        // unsigned, a kerning of -20 would come back as 65516 and throw the text off the layer.
        cell->FStyleData.kerning = int16_t(c.u16());
        cell->FStyleData.leading = int16_t(c.u16());
        c.u16();
        const uint32_t flags = c.u32();
        fd->FFont->style = uint8_t(flags & 0x0F);
        cell->FStyleData.border = (flags & 0x10) != 0;
        cell->FStyleData.outline = (flags & 0x20) != 0;
        cell->FStyleData.antialias = (flags & 0x80) != 0;
        cell->FStyleData.color.B = c.u8();
        cell->FStyleData.color.G = c.u8();
        cell->FStyleData.color.R = c.u8();
        cell->FStyleData.color.A = c.u8();
        cell->FFontData = std::move(fd);
        const uint16_t outBytes = c.u16();
        const uint32_t segs = outBytes / 16;
        std::vector<uint8_t> ob(size_t(segs) * 16);
        if (!ob.empty() && !s.ReadBuffer(ob.data(), int64_t(ob.size()))) {
            rc = kKviShortRead;
            break;
        }
        EvReader o(ob.data(), ob.size());
        cell->outLine.resize(segs);
        for (auto& seg : cell->outLine) {
            seg.startPoint.x = o.f32();
            seg.startPoint.y = o.f32();
            seg.endPoint.x = o.f32();
            seg.endPoint.y = o.f32();
        }
        list->Add(std::move(cell));
    }
    // The layout adds metrics, kernings and leadings up along the text in 32 bits; a text whose
    // metrics could carry it beyond any place on a layer is damage and keeps nothing.
    if (TextReach(*list, dst, box) > kMaxTextReach) return rc != kKviOk ? rc : kKviBadContent;
    TFontList& dstList = ld.ensureTextList();
    dstList.copyAll(list.get());
    return rc;
}
