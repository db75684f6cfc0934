#include "document/kvi_paper.h"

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

const TMTC* CPaperKviDocument::mergedImage(int32_t level) const
{
    return m_paper.getMergedImage(level);
}

bool CPaperKviDocument::recreate(const std::string& path, int32_t w, int32_t h, int32_t dpi, bool hideCanvasColor)
{
    if (!m_paper.setPaperSize(w, h)) return false;
    m_paper.setFilename(path);
    m_paper.setPaperDPI(dpi);
    m_paper.changePaperColor(kDefaultCanvasColor);
    m_paper.switchVisCanvasColor(!hideCanvasColor, m_paper.isVisBGPattern(), false);
    layerMngr()->deleteAll();
    maskMngr()->deleteAll();
    return true;
}

void CPaperKviDocument::setVisBGPattern(bool v) { m_paper.setVisBGPattern(v); }
void CPaperKviDocument::changePaperColor(uint32_t c) { m_paper.changePaperColor(c); }

bool CPaperKviDocument::createStandardLayer()
{
    const sSize s = m_paper.PaperSize();
    CLayerMngr& lm = *layerMngr();
    const int32_t idx = lm.insertLayer(lm.getLayerCount(), s.x, s.y, LM_STD, ltRaster, false, 255, true);
    if (idx < 0) return false;
    lm.setDefaultCaption(idx, 1);
    return true;
}

void CPaperKviDocument::setMaskVisible(bool v) { m_paper.setMaskVisible(v); }
void CPaperKviDocument::setMaskEnable(bool v) { m_paper.setMaskEnable(v); }

void CPaperKviDocument::finishLoad(int32_t activeLayer)
{
    CLayerMngr& lm = *layerMngr();
    lm.pairSetMarkers();
    lm.setCurIndex(lm.chkIndex(activeLayer) ? activeLayer : lm.getMaxIndex());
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
