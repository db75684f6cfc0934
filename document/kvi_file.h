// The native document file ".kvi": the 56-byte header "KPIM", the thumbnail, the layers with their
// blocks and text, the masks, the rulers and the recorded events, each as chunks (chunk_*.h).
//
// The reader and writer see the document through IKviDocument, so that the document class and
// tests provide the same few operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/geometry.h"
#include "image/streams.h"

class CLayerMngr;
class CMaskMngr;
class CEventMngr;
class TMTC;
class TProgressDlg;

inline constexpr int64_t kKviHeaderBytes = 56;
inline constexpr int32_t kKviFileVersion = 2;
inline constexpr int32_t kKviMaxEdge = 10000;

// Caller's flags of SaveDocumentFile and the header flags.
enum : uint32_t {
    kKviLayers = 0x1,
    kKviMasks = 0x2,
    kKviThumbnail = 0x4,
    kKviEvents = 0x8,
    kKviMaskVisible = 0x10,
    kKviMaskEnable = 0x20,
    kKviCanvasHidden = 0x40,
    kKviBGPattern = 0x80,
    kKviLayerFields = 0x100,
    kKviMaskFields = 0x200,
    kKviRulers = 0x10000,
};

struct SKviHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t version = kKviFileVersion;
    uint32_t flags = 0;
    uint32_t canvasColor = 0;
    int16_t activeLayer = 0;
    int16_t activeMask = 0;
    uint16_t dpi = 0;
    int16_t layerCount = 0;
    int16_t layerCaptionCounter = 0;
    int16_t maskCount = 0;
    int16_t maskCaptionCounter = 0;
};

class IKviDocument {
public:
    virtual ~IKviDocument() = default;

    virtual sSize PaperSize() const = 0;
    virtual int32_t PaperDPI() const = 0;
    virtual uint32_t CanvasColor() const = 0;
    virtual bool isVisCanvasColor() const = 0;
    virtual bool isVisBGPattern() const = 0;
    virtual bool isMaskVisible() const = 0;
    virtual bool isMaskEnable() const = 0;
    virtual CLayerMngr* layerMngr() const = 0;
    virtual CMaskMngr* maskMngr() const = 0;
    virtual CEventMngr* eventMngr() const = 0;
    // Merged image of level 0 (full size) to 4; nullptr when there is none.
    virtual const TMTC* mergedImage(int32_t level) const = 0;

    // Rulers: the number written, with *failed set when one failed; the information chunk after
    // them; a ruler chunk or ruler information read (tag "KRLR" or "KRLI", after its header).
    virtual int32_t writeRulers(TStream& s, TProgressDlg* progress, int* firstError);
    virtual int writeRulerInfo(TStream& s);
    virtual int readRulerChunk(TStream& s, uint32_t tag, uint32_t size, TProgressDlg* progress);

    // Loading. Makes the document empty at the given size (no layer, no mask); false when it
    // cannot be made.
    virtual bool recreate(const std::string& path, int32_t w, int32_t h, int32_t dpi, bool hideCanvasColor) = 0;
    virtual void setVisBGPattern(bool v) = 0;
    virtual void changePaperColor(uint32_t c) = 0;
    // One standard layer: no title, normal mode, visible, opaque.
    virtual bool createStandardLayer() = 0;
    virtual void setMaskVisible(bool v) = 0;
    virtual void setMaskEnable(bool v) = 0;
    // After the chunks: pair the layer-set markers, activate the layer, start recording.
    virtual void finishLoad(int32_t activeLayer) = 0;
};

// Writes "KPIM" for doc with the caller's flags plus the derived bits; 0 or 8.
int WriteDocumentHeader(TStream& s, const IKviDocument& doc, uint32_t flags);
void EncodeKviHeader(const SKviHeader& h, uint8_t out[kKviHeaderBytes]);
// Reads and checks "KPIM": 0, 9, 16, 17, 12 (version above 2), 13 (width or height outside
// 1..10000).
int ReadDocumentHeader(TStream& s, SKviHeader& h);

// Saves doc to path through a temporary file in the same folder that replaces the target only
// when everything was written; a failure leaves the old file as it was. Returns 0 or the code of
// the first failure of the save.
int SaveDocumentFileCode(const std::string& path, IKviDocument& doc, uint32_t flags);
bool SaveDocumentFile(const std::string& path, IKviDocument& doc, uint32_t flags);

// The chunk loop; returns its code (0, or the code of the last chunk handled, or 9, 10, 11).
int ReadDocumentChunks(TStream& s, IKviDocument& doc, TProgressDlg* progress);

// Reads path into doc. The result is the header stage's (0, 3, 4, 6, 9, 12, 13, 16, 17);
// chunkCode, when given, receives the chunk loop's code so that a load that met damaged chunks
// can say so.
int LoadDocumentFile(const std::string& path, IKviDocument& doc, int* chunkCode = nullptr);

// The header's size and the thumbnail of a document file (no image when it has none).
int ReadDocumentThumbnail(const std::string& path, std::unique_ptr<TMTC>& image, sSize& docSize);
