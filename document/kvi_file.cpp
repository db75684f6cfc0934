/*
 * Saves and loads a whole document as a fixed header followed by tagged chunks. Saving writes the
 * header, thumbnail, layers, masks, rulers and events, in that order, to a fresh file that takes
 * the place of the old one only when each step succeeded. Loading checks the header, recreates the
 * document at its size, hands each chunk to the reader for its tag, and then fills in what a
 * usable document needs. A chunk that fails is reported and passed over where its end can be
 * found, so a damaged file still opens with what could be read. The thumbnail can also be read
 * alone, without a document.
 */
#include "document/kvi_file.h"

#include <cerrno>
#include <filesystem>
#include <vector>

#include "aids/ruler_data.h"
#include "base/length_units.h"
#include "document/chunk_image.h"
#include "document/chunk_io.h"
#include "document/chunk_layer.h"
#include "document/chunk_mask.h"
#include "document/chunk_ruler.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/read_ahead_stream.h"
#include "platform/atomic_output.h"
#include "base/progress.h"
#include "base/byte_fields.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

std::string FileNameOnly(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

}  // namespace

// Writes 56 bytes: the tag and size field take 8, and the 48 stated in the size field counts what
// follows them. Field order and widths must stay in step with ReadDocumentHeader, which reads them
// back one by one.
void EncodeKviHeader(const SKviHeader& h, uint8_t out[kKviHeaderBytes])
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(kTagKPIM);
    w.u32(48);
    w.i32(h.width);
    w.i32(h.height);
    w.i32(h.version);
    w.u16(5);
    w.u16(500);
    w.u32(h.flags);
    w.u32(h.canvasColor);
    w.i16(h.activeLayer);
    w.i16(h.activeMask);
    w.u16(h.dpi);
    w.u16(0);
    w.i16(h.layerCount);
    w.i16(h.layerCaptionCounter);
    w.i16(h.maskCount);
    w.i16(h.maskCaptionCounter);
    // The fields up to here make 48 bytes; these eight bring the header to its full 56.
    w.zeros(8);
    std::copy(b.begin(), b.end(), out);
}

int WriteDocumentHeader(TStream& s, const IKviDocument& doc, uint32_t flags)
{
    SKviHeader h;
    const sSize sz = doc.PaperSize();
    h.width = sz.x;
    h.height = sz.y;
    // Only the section bits are taken from the caller. The bits for visibility and for filled-in
    // fields are worked out below from the document itself, so a caller cannot set them by
    // mistake.
    h.flags = flags & (kKviLayers | kKviMasks | kKviThumbnail | kKviEvents | kKviRulers);
    if (!doc.isVisCanvasColor()) h.flags |= kKviCanvasHidden;
    if (doc.isVisBGPattern()) h.flags |= kKviBGPattern;
    h.canvasColor = doc.CanvasColor();
    h.dpi = uint16_t(ClampDocumentDpi(doc.PaperDPI()));
    if ((flags & kKviLayers) && doc.layerMngr()) {
        const CLayerMngr& lm = *doc.layerMngr();
        // Tells the loader that the layer numbers below were really filled in. Without a layer
        // manager the bit stays clear, and the loader then leaves its caption counter alone.
        h.flags |= kKviLayerFields;
        h.activeLayer = int16_t(lm.getCurIndex());
        h.layerCount = int16_t(lm.getLayerCount());
        h.layerCaptionCounter = int16_t(lm.TotalNumber());
    }
    if ((flags & kKviMasks) && doc.maskMngr()) {
        const CMaskMngr& mm = *doc.maskMngr();
        h.flags |= kKviMaskFields;
        if (doc.isMaskVisible()) h.flags |= kKviMaskVisible;
        if (doc.isMaskEnable()) h.flags |= kKviMaskEnable;
        h.activeMask = int16_t(mm.getCurIndex());
        h.maskCount = int16_t(mm.getMaskCount());
        h.maskCaptionCounter = int16_t(mm.TotalNumber());
    }
    uint8_t b[kKviHeaderBytes];
    EncodeKviHeader(h, b);
    return s.WriteBuffer(b, kKviHeaderBytes) ? kKviOk : kKviShortWrite;
}

// A short read, a wrong tag or a wrong size leaves h as it was. The version and edge checks come
// after the fields are stored, so with those two codes h already holds the file's values.
int ReadDocumentHeader(TStream& s, SKviHeader& h)
{
    uint8_t b[kKviHeaderBytes];
    if (!s.ReadBuffer(b, kKviHeaderBytes)) return kKviShortRead;
    EvReader r(b, sizeof b);
    const uint32_t tag = r.u32();
    const uint32_t size = r.u32();
    if (tag != kTagKPIM) return kKviWrongTag;
    if (size != 48) return kKviWrongSize;
    h.width = r.i32();
    h.height = r.i32();
    h.version = r.i32();
    // The two 16-bit values EncodeKviHeader writes as 5 and 500 are read only to step over them.
    r.u16();
    r.u16();
    h.flags = r.u32();
    h.canvasColor = r.u32();
    h.activeLayer = r.i16();
    h.activeMask = r.i16();
    h.dpi = r.u16();
    r.u16();
    h.layerCount = r.i16();
    h.layerCaptionCounter = r.i16();
    h.maskCount = r.i16();
    h.maskCaptionCounter = r.i16();
    // Older versions are let through; only a file newer than this code knows is refused.
    if (h.version > kKviFileVersion) return kKviVersion;
    // An edge below 1 gets the same code as one that is too large. Callers rely on this check
    // before they size anything by the header.
    if (h.width < 1 || h.height < 1 || h.width > kKviMaxEdge || h.height > kKviMaxEdge) return kKviTooLarge;
    return kKviOk;
}

namespace {

// The chunks of a whole save; the first failure is the save's code. A write that fails (a full
// disk, a size limit) ends it at once: the file is thrown away, and everything after would only
// be compressed to fail the same way.
int WriteDocumentBody(TStream& s, IKviDocument& doc, uint32_t flags, TProgressDlg* progress)
{
    int first = WriteDocumentHeader(s, doc, flags);
    if (first != kKviOk) return first;
    // Keeps the first failure, except that a short write replaces an earlier code, as it is the
    // one that ends the save. After a failed layer chunk the masks are still tried; after a short
    // write the result is false and the caller returns at once.
    auto goOn = [&first](int rc) {
        if (rc == kKviShortWrite) first = rc;
        else if (first == kKviOk) first = rc;
        return first != kKviShortWrite;
    };
    if (flags & kKviThumbnail) {
        if (progress) progress->setMsg2(FormatResString(rsSavingFmt, LoadResString(rsThumbnail)));
        std::array<const TMTC*, 5> levels{};
        for (int32_t k = 0; k < 5; ++k) levels[size_t(k)] = doc.mergedImage(k);
        if (!goOn(WriteThumbnailChunk(s, levels, doc.PaperSize(), true))) return first;
        if (progress) progress->incStep(1);
    }
    if ((flags & kKviLayers) && doc.layerMngr()) {
        int rc = kKviOk;
        WriteLayers(s, *doc.layerMngr(), progress, &rc);
        if (!goOn(rc)) return first;
    }
    if ((flags & kKviMasks) && doc.maskMngr()) {
        int rc = kKviOk;
        WriteMasks(s, *doc.maskMngr(), progress, &rc);
        if (!goOn(rc)) return first;
    }
    if (flags & kKviRulers) {
        TRulerMngr* rm = doc.rulerMngr();
        if (rm) {
            int rulerError = kKviOk;
            WriteRulers(s, *rm, progress, &rulerError);
            if (!goOn(rulerError)) return first;
        }
        // Remembered so that a ruler info chunk that fails can be given up and the next chunk
        // starts where it began.
        const int64_t at = s.Position();
        const int rc = WriteCutBack(s, [&] { return WriteRulerInfo(s, rm); });
        // A short write gets no message of its own here, since it ends the whole save just below.
        if (rc != kKviOk && rc != kKviShortWrite) {
            ShowWarningMessage(FormatResString(rsSaveFailedFmt, LoadResString(rsRuler), rc));
            s.SetPosition(at);
        }
        if (!goOn(rc)) return first;
    }
    if ((flags & kKviEvents) && doc.eventMngr()) {
        CEventMngr& em = *doc.eventMngr();
        if (progress) {
            // Events get a progress run of their own: the steps counted by SaveDocumentFileCode
            // cover only the thumbnail, layers, masks and rulers.
            progress->reset(int32_t(em.getDataSegCount()), 0);
            progress->setMsg2(FormatResString(rsSavingFmt, LoadResString(rsEventData)));
        }
        // The return value is not needed, as nothing is written after the events; the code is kept
        // in first.
        goOn(SaveEventsToStream(s, em, doc.PaperSize(), progress));
    }
    return first;
}

}  // namespace

int SaveDocumentFileCode(const std::string& path, IKviDocument& doc, uint32_t flags)
{
    // These conditions mirror the ones in WriteDocumentBody; a section added there needs its steps
    // added here, or the display runs out of step.
    int steps = 0;
    if (flags & kKviThumbnail) ++steps;
    if ((flags & kKviLayers) && doc.layerMngr()) steps += doc.layerMngr()->getLayerCount();
    if ((flags & kKviMasks) && doc.maskMngr()) steps += doc.maskMngr()->getMaskCount();
    if ((flags & kKviRulers) && doc.rulerMngr()) steps += doc.rulerMngr()->count();
    // Shown for the whole save, so that a long one is seen to advance (none in render mode).
    std::unique_ptr<TProgressDlg> progress = ShowProgressDlg(nullptr, steps, std::string(), std::string());
    if (progress)
        progress->setCaption(FormatResString(rsSavingCaptionFmt, LoadResString(rsImage), FileNameOnly(path).c_str()));

    // Stands as the result if the fresh file cannot be opened, because rc is then not assigned
    // again.
    int rc = kKviCannotCreate;
    // Layers, masks or rulers that cannot be written are one message, not one each.
    CWarningGather oneMessage;
    const bool placed = platform::WriteAtomically(path, [&](const std::string& fresh) {
        std::unique_ptr<TFileStream> f = TryCreateFileStream(fresh, fmOpenReadWrite | fmShareExclusive);
        if (!f) return false;
        rc = RunChunkStep([&] { return WriteDocumentBody(*f, doc, flags, progress.get()); });
        // Any code but kKviOk rejects the fresh file, even one after which WriteDocumentBody
        // carried on, such as a single failed ruler chunk.
        return rc == kKviOk;
    });
    if (placed) return kKviOk;
    // From here on rc is kKviOk, so the contents were written and only errno can tell why the file
    // was not placed. A call put in between that changes errno would spoil the answer.
    if (rc != kKviOk) return rc;
    // Written whole, then not forced to the disk (a write that failed late) or not renamed.
    const bool late = errno == EIO || errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
    return late ? kKviShortWrite : kKviCannotCreate;
}

bool SaveDocumentFile(const std::string& path, IKviDocument& doc, uint32_t flags)
{
    return SaveDocumentFileCode(path, doc, flags) == kKviOk;
}

// Expects the stream just behind the document header. The code is set anew as chunks are handled,
// so the result reflects the last of them and not the first failure; earlier failures have been
// reported by their own messages.
int ReadDocumentChunks(TStream& s, IKviDocument& doc, TProgressDlg* progress)
{
    const int64_t fileSize = s.Size();
    int code = kKviOk;
    int unknownCount = 0;
    uint32_t unknownTag = 0;
    bool badEvents = false;
    while (s.Position() < fileSize) {
        const int64_t start = s.Position();
        SChunkHeader h;
        // Without a readable header there is no size to skip by, so reading ends here.
        if (ReadChunkHeader(s, h) != kKviOk) {
            code = kKviShortRead;
            break;
        }
        switch (h.tag) {
        case kTagKLYR:
            // A missing manager is treated as a failed chunk, which sends it through the skip
            // below.
            code = doc.layerMngr() ? ReadLayerChunk(s, *doc.layerMngr(), h.size, progress) : kKviLayerCreate;
            if (code != kKviOk) ShowWarningMessage(FormatResString(rsLoadFailedFmt, LoadResString(rsLayer), code));
            break;
        case kTagKMSK:
            code = ReadMaskChunk(s, doc.maskMngr(), h.size, progress);
            if (code != kKviOk) ShowWarningMessage(FormatResString(rsLoadFailedFmt, LoadResString(rsMask), code));
            break;
        case kTagKRLR:
        case kTagKRLI:
            code = h.tag == kTagKRLR ? ReadRulerChunk(s, doc.rulerMngr(), h.size, progress)
                                     : ReadRulerInfo(s, doc.rulerMngr(), h.size);
            if (code != kKviOk) ShowWarningMessage(FormatResString(rsLoadFailedFmt, LoadResString(rsRuler), code));
            break;
        case kTagKTNL:
            // Not an error: a code other than kKviOk is what makes the skip below step over the
            // chunk's data.
            code = kKviThumbnailSkipped;
            break;
        case kTagKEVP:
        case kTagKEVS: {
            if (progress) progress->setMsg2(FormatResString(rsLoadingFmt, LoadResString(rsEventData)));
            CEventMngr* em = doc.eventMngr();
            // LoadEventsFromStream reads the chunk header itself, so the stream goes back to where
            // the chunk starts.
            if (!em || !s.SetPosition(start)) {
                code = kEvFileNoManager;
            } else {
                code = LoadEventsFromStream(s, *em, progress);
            }
            if (code != kKviOk) {
                // Blocks of a stream that could not be read are no news of their own.
                badEvents = true;
                if (code == kKviBadEventBlock)
                    ShowWarningMessage(LoadResString(rsBadEventBlock));
                else
                    ShowWarningMessage(LoadResString(rsEventDataLoadFailed));
                // The document records nothing further: no half stream is continued.
                if (em) {
                    em->stopRecording();
                    em->fileLoaded = false;
                }
                // The failed load may have stopped anywhere; this puts the stream back just behind
                // the chunk header, as after ReadChunkHeader.
                s.SetPosition(start + kChunkHeaderBytes);
            }
            break;
        }
        case kTagKBEV:
            // After a failed event stream its blocks turn up here one at a time and are passed
            // over quietly. The code from that failure normally still stands; if a good chunk has
            // since set it to kKviOk, it must become a failure again, or this block would not be
            // skipped. With no failed stream before it, the block is a stray.
            if (!badEvents) code = kKviStrayPart;
            else if (code == kKviOk) code = kKviBadEventBlock;
            break;
        case kTagKLTC:
        case kTagKLCC:
        case kTagKBMK:
        case kTagKBIM:
            code = kKviStrayPart;
            break;
        default:
            // Unknown chunks are counted and named in one message after the loop, which shows the
            // tag of the last one.
            ++unknownCount;
            unknownTag = h.tag;
            code = kKviWrongTag;
            break;
        }
        // A reader that succeeds must leave the stream at the end of its chunk, because the next
        // header is read from right there.
        if (code == kKviOk) continue;
        // Skip by where the chunk really ends: never backwards, never into its own data.
        int64_t end = 0;
        const int rc = ChunkEnd(s, h, start, end);
        if (rc != kKviOk) {
            code = rc;
            break;
        }
        // A chunk may end exactly at the end of the file: with 1000 bytes, an end of 1000 finishes
        // the loop normally, while 1001 means the file was cut short or the size is wrong.
        if (end > fileSize) {
            code = kKviBeyondEnd;
            break;
        }
        if (!s.SetPosition(end)) {
            code = kKviSeekFailed;
            break;
        }
    }
    if (unknownCount > 0)
        ShowWarningMessage(FormatResString(rsUnknownBlocksFmt, unknownCount, ChunkTagText(unknownTag).c_str()));
    return code;
}

// Returns kKviOk once the header was good and the document could be recreated, even when chunks
// failed; chunkCode is where a caller learns of those.
int LoadDocumentFile(const std::string& path, IKviDocument& doc, int* chunkCode)
{
    if (chunkCode) *chunkCode = kKviOk;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return kKviFileMissing;
    std::unique_ptr<TFileStream> file = TryCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
    if (!file) return kKviCannotOpen;
    // However many of its parts fail, a damaged file is one message.
    CWarningGather oneMessage;
    try {
        CReadAheadStream in(*file);
        SKviHeader h;
        int rc = ReadDocumentHeader(in, h);
        if (rc != kKviOk) return rc;
        // Has to come before the first chunk, since the chunk readers are not passed the version.
        SetDocumentFileVersion(h.version);
        int steps = 0;
        // The counts are signed 16-bit values from the file and serve only the progress display
        // here; a negative one, say -3, adds nothing.
        if (h.flags & kKviLayers) steps += std::max<int>(h.layerCount, 0);
        if (h.flags & kKviMasks) steps += std::max<int>(h.maskCount, 0);
        std::unique_ptr<TProgressDlg> progress = ShowProgressDlg(nullptr, steps, std::string(), std::string());
        if (progress)
            progress->setCaption(
                FormatResString(rsLoadingCaptionFmt, LoadResString(rsImage), FileNameOnly(path).c_str()));
        // Up to this point the document is untouched, so an earlier failure leaves the caller's
        // document as it was. Later ones do not.
        if (!doc.recreate(path, h.width, h.height, h.dpi, (h.flags & kKviCanvasHidden) != 0)) return kKviNoMemory;
        doc.setVisBGPattern((h.flags & kKviBGPattern) != 0);
        doc.changePaperColor(h.canvasColor);
        // Masks and rulers present after recreate are removed, so that those from the file do not
        // join them.
        if (doc.maskMngr()) doc.maskMngr()->deleteAll();
        if (doc.rulerMngr()) RemoveAllRulers(*doc.rulerMngr());

        rc = ReadDocumentChunks(in, doc, progress.get());
        if (chunkCode) *chunkCode = rc;
        if (rc != kKviOk) ShowWarningMessage(FormatResString(rsLoadErrorFmt, rc));

        CLayerMngr* lm = doc.layerMngr();
        CMaskMngr* mm = doc.maskMngr();
        // Set after the chunks, so that the file's counter is the one that stays whatever
        // numbering took place while layers were inserted.
        if ((h.flags & kKviLayerFields) && lm) lm->setTotalNumber(h.layerCaptionCounter);
        if ((h.flags & kKviMaskFields) && mm) mm->resetTotalNum(h.maskCaptionCounter);
        // A document needs at least one layer to work on, also when the file had none or none
        // could be read.
        if (lm && lm->getLayerCount() == 0) doc.createStandardLayer();
        if (mm) {
            if (mm->getMaskCount() == 0) {
                // With no mask read, one empty mask is made and selected, its caption numbered 1.
                // The file's counter is dropped, and its visible and enabled bits are not applied
                // to this stand-alone mask.
                mm->resetTotalNum(0);
                CMaskDataPtr md = std::make_unique<CMaskData>(0);
                mm->insertAt(0, md);
                mm->setDefaultCaption(0, 1);
                mm->setCurIndex(0);
            } else {
                // The index comes from the file and may point at a mask that failed to load: with
                // three masks read, an active index of 7 falls back to 0.
                mm->setCurIndex(mm->chkIndex(h.activeMask) ? h.activeMask : 0);
                if (h.flags & kKviMaskVisible) doc.setMaskVisible(true);
                if (h.flags & kKviMaskEnable) doc.setMaskEnable(true);
            }
        }
        // Comes last, when layers, masks and counters are in place.
        doc.finishLoad(h.activeLayer);
        return kKviOk;
    } catch (const std::bad_alloc&) {
        return kKviNoMemory;
    } catch (...) {
        return kKviException;
    }
}

// The image is emptied first, so an early failure never leaves an old picture behind; docSize
// changes only once the header has been accepted.
int ReadDocumentThumbnail(const std::string& path, std::unique_ptr<TMTC>& image, sSize& docSize)
{
    image.reset();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return kKviFileMissing;
    try {
        // Unlike a full load, this does not keep others from writing to the file while it is open.
        std::unique_ptr<TFileStream> f = TryCreateFileStream(path, fmOpenRead | fmShareDenyNone);
        if (!f) return kKviCannotOpen;
        SKviHeader h;
        const int rc = ReadDocumentHeader(*f, h);
        if (rc != kKviOk) return rc;
        docSize = {h.width, h.height};
        // The stream now stands behind the header, at the first chunk, which is where the search
        // begins.
        return FindThumbnailChunk(*f, image);
    } catch (...) {
        return kKviException;
    }
}
