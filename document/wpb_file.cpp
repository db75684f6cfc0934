// The older layered file (".wpb"), read only. Layout, integers little-endian:
//   header, 32 bytes: "WPB2", storage variant (u32, 0: layers follow), width, height, canvas
//   colour (u32 each), top layer index, active layer index, event appending refused (bytes),
//   one unused byte, event data length (u32), four unused bytes;
//   per layer from the bottom (variant 0): blend mode, opacity, visible (bytes), five unused
//   bytes, pixel data length L (u32), L bytes of run-length packets;
//   then the event data of the older stream format.
// A packet starts with a count c: below 125 one pixel (red, green, blue) repeated c times, else
// 255 - c literal pixels. Packets fill the picture from its bottom row up, left to right.
//
// The whole file is read and its lengths checked against it before the document changes: a
// damaged file is refused with the document as it was.
#include <algorithm>
#include <cstring>
#include <new>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "events/wpe_packet.h"
#include "image/block_vmtc.h"
#include "image/streams_my_memory.h"
#include "image/tmtc.h"

namespace {

constexpr int64_t kHeaderBytes = 32;
constexpr int64_t kLayerHeaderBytes = 12;
constexpr int64_t kEventStep = 0x10000;
constexpr uint8_t kRunLimit = 125;

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct SWpbLayout {
    uint32_t variant = 0;
    int32_t width = 0, height = 0;
    uint32_t canvas = 0;
    int32_t top = 0, active = 0;
    bool noEventAdd = false;
    int64_t eventLength = 0;
    std::vector<int64_t> layerAt;  // offset of each layer header
    int64_t eventAt = 0;
};

// Walks the file's structure; false for anything that does not fit in it.
bool ReadLayout(const uint8_t* p, int64_t size, SWpbLayout& l)
{
    if (size < kHeaderBytes) return false;
    l.variant = U32(p + 4);
    l.width = int32_t(U32(p + 8));
    l.height = int32_t(U32(p + 12));
    l.canvas = U32(p + 16);
    l.top = p[20];
    l.active = p[21];
    l.noEventAdd = p[22] != 0;
    l.eventLength = U32(p + 24);
    if (l.width < 1 || l.height < 1 || l.width > kMaxPaperEdge || l.height > kMaxPaperEdge) return false;
    int64_t pos = kHeaderBytes;
    if (l.variant == 0) {
        for (int32_t i = 0; i <= l.top; ++i) {
            if (size - pos < kLayerHeaderBytes) return false;
            const int64_t len = U32(p + pos + 8);
            if (size - pos - kLayerHeaderBytes < len) return false;
            l.layerAt.push_back(pos);
            pos += kLayerHeaderBytes + len;
        }
    }
    l.eventAt = pos;
    return l.eventLength <= size - pos;
}

// Decodes packets into img (rows bottom-up in the file, so the bottom row is image row 0 here);
// pixels a packet would put beyond the image are dropped.
void DecodePackets(const uint8_t* p, int64_t len, TMTC& img)
{
    const int64_t total = int64_t(img.Width()) * img.Height();
    int64_t filled = 0, pos = 0;
    auto put = [&](const uint8_t* rgb) {
        if (filled >= total) return;
        const int32_t y = int32_t(filled / img.Width()), x = int32_t(filled % img.Width());
        sBGRA& d = img.pixelAt(0, y)[x];
        d = sBGRA{rgb[2], rgb[1], rgb[0], 0};
        ++filled;
    };
    while (pos < len && filled < total) {
        const uint8_t c = p[pos++];
        if (c < kRunLimit) {
            if (len - pos < 3) return;
            for (int32_t i = 0; i < c; ++i) put(p + pos);
            pos += 3;
        } else {
            const int32_t n = 255 - c;
            for (int32_t i = 0; i < n && len - pos >= 3; ++i, pos += 3) put(p + pos);
        }
    }
}

}  // namespace

int32_t TPaper::LoadFromFile2(TFlowImage& flow, const std::string& fileName, TEventPacket& packet)
{
    TMyMemory file(kEventStep);
    if (!file.LoadFromFile(fileName)) return 0;
    const uint8_t* p = file.BeginBuffer();
    const int64_t size = file.WritedSize();
    if (size < 4 || std::memcmp(p, "WPB2", 4) != 0) {
        ShowWarningMessage(LoadResString(rsUnknownFormat));
        return 0;
    }
    SWpbLayout l;
    if (!ReadLayout(p, size, l)) return 0;

    int32_t result = 0;
    try {
        TMTC work(l.width, l.height);
        if (!work.isEnable()) return 0;
        // Layers after the first inherit what the previous one left where their data stops short;
        // the first starts from a defined picture.
        work.fillAll(0);
        if (!eventEditCreate(fileName, flow, l.width, l.height, 0, false, true)) return 0;
        m_canvascolor = l.canvas;
        if (l.variant == 0) {
            // The layers come from the file alone, whatever the document held before.
            layerMngr->deleteAll();
            layerMngr->setTotalNumber(0);
            for (int32_t i = 0; i <= l.top; ++i) {
                const uint8_t* h = p + l.layerAt[size_t(i)];
                const TLayerMode lm = LayerModeFromStored(h[0]);
                const int32_t n = CreateLayer(i, l.width, l.height, lm, h[1], h[2] != 0);
                if (n < 0) continue;
                layerMngr->setDefaultCaption(n, 1);
                DecodePackets(h + kLayerHeaderBytes, U32(h + 8), work);
                sBox all{0, 0, l.width, l.height};
                work.flipTB(&all);
                CLayerData* ld = getLayerData(n);
                ld->Image()->bltFrom(work, sPos{0, 0}, all, 255);
                ld->Image()->shrinkMemory(false);
                // The next layer decodes over the rows as the file stores them.
                work.flipTB(&all);
                setOldMaskMode(n, lm);
                ld->updateMipmapCaches();
                updatePreview(n);
            }
            EventLayerActive(&flow, l.active);
            result = getLayerCount() > 0 ? 1 : 0;
        }
        m_noEventAddMode = l.noEventAdd;
        if (l.eventLength > 0) {
            TMyMemory events(kEventStep);
            events.AllocateBuffer(l.eventLength);
            events.WriteFromBuffer(p + l.eventAt, l.eventLength);
            events.First();
            TEventChecker checker;
            bool protect = false;
            if (packet.LoadFromMemory(events, checker, protect)) {
                if (protect) m_lockedMode = true;
                packet.AddModeProcedure();
            } else {
                ShowWarningMessage(LoadResString(rsEventDataBroken));
                packet.EventClear();
                m_noEventAddMode = true;
            }
        }
    } catch (const std::bad_alloc&) {
        err_memHandler();
        result = 0;
    }
    makeMergedImage();
    return result;
}

int32_t TPaper::LoadFromFile(TFlowImage&, const std::string&)
{
    ShowWarningMessage("not implemented!");
    return 0;
}

int32_t TPaper::SaveToFile2(const std::string&, int32_t, TEventPacket&)
{
    ShowWarningMessage("not implemented!");
    return 0;
}
