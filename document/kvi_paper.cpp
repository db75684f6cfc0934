#include "document/kvi_paper.h"

#include "document/chunk_image.h"
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_mngr.h"

sSize CPaperKviDocument::PaperSize() const { return m_paper.PaperSize(); }
int32_t CPaperKviDocument::PaperDPI() const { return m_paper.PaperDPI(); }
uint32_t CPaperKviDocument::CanvasColor() const { return m_paper.CanvasColor(); }
bool CPaperKviDocument::isVisCanvasColor() const { return m_paper.isVisCanvasColor(); }
bool CPaperKviDocument::isVisBGPattern() const { return m_paper.isVisBGPattern(); }
bool CPaperKviDocument::isMaskVisible() const { return m_paper.isMaskVisible(); }
bool CPaperKviDocument::isMaskEnable() const { return m_paper.isMaskEnable(); }
CLayerMngr* CPaperKviDocument::layerMngr() const { return m_paper.__getLayerMngr(); }
CMaskMngr* CPaperKviDocument::maskMngr() const { return m_paper.__getMaskMngr(); }
CEventMngr* CPaperKviDocument::eventMngr() const { return m_paper.__getEventMngr(); }
TRulerMngr* CPaperKviDocument::rulerMngr() const { return m_paper.__getRulerMngr(); }

const TMTC* CPaperKviDocument::mergedImage(int32_t level) const
{
    return m_paper.getMergedImage(level);
}

bool CPaperKviDocument::recreate(const std::string& path, int32_t w, int32_t h, int32_t dpi, bool hideCanvasColor)
{
    // What the document held before has no place in the history of what is read now.
    layerMngr()->deleteAll();
    maskMngr()->deleteAll();
    m_paper.disposeUndoAll();
    // Made as a new document is made, so that it is ready and its creation is recorded; the
    // layers and masks of the file then replace the first layer.
    if (!m_paper.eventEditCreate(path, m_paper.getActiveFlow(), w, h, dpi, hideCanvasColor, true)) return false;
    layerMngr()->deleteAll();
    maskMngr()->deleteAll();
    return true;
}

void CPaperKviDocument::setVisBGPattern(bool v) { m_paper.setVisBGPattern(v); }
void CPaperKviDocument::changePaperColor(uint32_t c) { m_paper.changePaperColor(c); }

bool CPaperKviDocument::createStandardLayer()
{
    return m_paper.CreateLayer(m_paper.getLayerCount(), LM_STD, 255, true) >= 0;
}

void CPaperKviDocument::setMaskVisible(bool v) { m_paper.setMaskVisible(v); }
void CPaperKviDocument::setMaskEnable(bool v) { m_paper.setMaskEnable(v); }

void CPaperKviDocument::finishLoad(int32_t activeLayer)
{
    CLayerMngr& lm = *layerMngr();
    lm.pairSetMarkers();
    // The file keeps each layer as it was saved, and earlier versions saved text layers merged
    // into an image of the texts' boxes alone: the document paints on layers that cover its paper.
    for (int32_t i = 0; i < lm.getLayerCount(); ++i) GrowLayerOverPaper(*lm.getLayer(i), m_paper.PaperSize());
    // The loaded document continues the recording it carries: its next edit is a new event.
    const int32_t active = lm.chkIndex(activeLayer) ? activeLayer : lm.getMaxIndex();
    if (!m_paper.EventLayerActive(&m_paper.FlowImage(), active))
        lm.setCurIndex(active);
    // A file's events replaced the stream of the new document: the recording goes on behind them,
    // so that a save keeps both what was loaded and what is painted next. A stream that could not
    // be read was dropped, and the document records nothing further.
    CEventMngr* em = eventMngr();
    if (em && em->getStatus() == esNothing && em->fileLoaded) em->continueRecording();
    m_paper.eventBeginRecording();
}

int SavePaperFile(const std::string& path, TPaper& paper, uint32_t flags)
{
    if (flags & kKviThumbnail) paper.makeMergedImage();
    CPaperKviDocument doc(paper);
    return SaveDocumentFileCode(path, doc, flags);
}

int LoadPaperFile(const std::string& path, TPaper& paper, int* chunkCode)
{
    CPaperKviDocument doc(paper);
    const int rc = LoadDocumentFile(path, doc, chunkCode);
    if (rc == 0) paper.makeMergedImage();
    return rc;
}

int WriteEventThumbnailChunk(TStream& s, const TPaper& paper)
{
    std::array<const TMTC*, 5> levels{};
    for (int32_t k = 0; k < kMergedLevels; ++k) levels[size_t(k)] = paper.getMergedImage(k);
    return WriteThumbnailChunk(s, levels, paper.PaperSize(), false);
}
