// Text layers of the document: what the document needs of the in-canvas text editor while it is
// open, and the undo step of an edited text layer. The editor itself belongs to the user
// interface; the document only keeps it and reads its text when editing is committed.
#pragma once

#include <memory>

#include "aids/text_data.h"
#include "document/layer_data.h"
#include "document/undo_data.h"
#include "image/geometry.h"

class CMaskData;
class CLayerMngr;

class ICustomTextEditor {
public:
    virtual ~ICustomTextEditor() = default;
    // The text origin, the render box and the working text.
    virtual sPos dstPos() const = 0;
    virtual sBox renderBox() const = 0;
    virtual const TFontList* textList() const = 0;
    // A copy of the selection for the editor's own undo of a selection text.
    virtual void setUndoMask(const CMaskData& mask) = 0;
};

// What an edited text layer was before the edit: its cells, its five text images, its origin and
// its box. Undo and redo exchange them with the layer's.
class CTextEditUndoAttachment : public CUndoAttachment {
public:
    void release(bool) override {}
    uint64_t memSize(bool) const override;

    std::unique_ptr<TFontList> list;
    std::unique_ptr<TMTCList> images;
};

// The undo step of an edit of text layer layer (at stack index idx): list is the text before the
// edit (nullptr: none). nullptr when memory is short.
std::unique_ptr<CUndoData> MakeTextEditUndoRecord(const CLayerData& layer, int32_t idx, const TFontList* list);
// Installs the undo and redo of text edits in the undo manager's table.
void RegisterTextUndoHandlers();
