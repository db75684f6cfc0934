// The document class seen through the native file's IKviDocument: saving and opening a TPaper.
#pragma once

#include "document/kvi_file.h"

class TPaper;
class TStream;

class CPaperKviDocument final : public IKviDocument {
public:
    explicit CPaperKviDocument(TPaper& paper) : m_paper(paper) {}

    sSize PaperSize() const override;
    int32_t PaperDPI() const override;
    uint32_t CanvasColor() const override;
    bool isVisCanvasColor() const override;
    bool isVisBGPattern() const override;
    bool isMaskVisible() const override;
    bool isMaskEnable() const override;
    CLayerMngr* layerMngr() const override;
    CMaskMngr* maskMngr() const override;
    CEventMngr* eventMngr() const override;
    TRulerMngr* rulerMngr() const override;
    const TMTC* mergedImage(int32_t level) const override;

    bool recreate(const std::string& path, int32_t w, int32_t h, int32_t dpi, bool hideCanvasColor) override;
    void setVisBGPattern(bool v) override;
    void changePaperColor(uint32_t c) override;
    bool createStandardLayer() override;
    void setMaskVisible(bool v) override;
    void setMaskEnable(bool v) override;
    void finishLoad(int32_t activeLayer) override;

private:
    TPaper& m_paper;
};

// Saves paper with the flags the document window passes (thumbnail and layers always, masks,
// rulers and events as asked); the merged images are composed first so the thumbnail is current.
int SavePaperFile(const std::string& path, TPaper& paper, uint32_t flags);
// Opens path into paper; see LoadDocumentFile.
int LoadPaperFile(const std::string& path, TPaper& paper, int* chunkCode = nullptr);
// The thumbnail chunk an event file starts with: paper's merged picture, unscrambled. Every
// writer of an event file (the window's export, render mode's protected copy) goes through here,
// so that one picture always gives the same bytes.
int WriteEventThumbnailChunk(TStream& s, const TPaper& paper);
