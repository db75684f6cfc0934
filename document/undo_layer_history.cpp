/*
 * Gives a layer an undo history of its own by adapting CUndoMngr to the CLayerUndoHistory
 * interface. A push saves a region of the layer's image; undo and redo let the manager change that
 * image in place, then refresh the mipmaps, the optional view and the caller's rectangle.
 * EnsureLayerUndoHistory installs the factory, so it has to run before the layers that need a
 * history are created.
 */
#include "document/undo_layer_history.h"

#include <mutex>

#include "document/layer_data.h"
#include "document/undo_mngr.h"

namespace {

class CLayerUndo final : public CLayerUndoHistory {
public:
    CLayerUndo(int32_t undo, int32_t redo) : mngr_(undo, redo) {}

    bool hasUndo() const override { return true; }
    bool canUndo() const override { return mngr_.canUndo(); }
    bool canRedo() const override { return mngr_.canRedo(); }
    // Clamps the 64-bit sum, so a history above 4 GiB reports UINT32_MAX instead of wrapping to a
    // small number.
    uint32_t calcMemSize() const override { return uint32_t(std::min<uint64_t>(mngr_.getUsedMemSize(), UINT32_MAX)); }

    bool push(const CLayerData& ld, const sBox* box) override
    {
        const CBlockVMTC* img = ld.Image();
        if (!img) return false;
        const sBox b = box ? *box : SizeToBox(*img->PSZ());
        return mngr_.pushUndo(ld.getIndex(), ld.getUniqueID(), *img, b, box ? udcnImageBox : udcnImageAll);
    }

    bool undo(CLayerData& ld, TMTC* view, sRect& r) override { return apply(false, ld, view, r); }
    bool redo(CLayerData& ld, TMTC* view, sRect& r) override { return apply(true, ld, view, r); }
    void dispose() override { mngr_.cleanAll(); }

    bool copyFrom(const CLayerUndoHistory& src) override
    {
        const auto* s = dynamic_cast<const CLayerUndo*>(&src);
        return s && mngr_.copy(s->mngr_);
    }

private:
    bool apply(bool redo, CLayerData& ld, TMTC* view, sRect& r)
    {
        CBlockVMTC* img = ld.Image();
        if (!img) return false;
        sBox box{0, 0, 0, 0};
        const bool ok = redo ? mngr_.popRedo(*img, box) : mngr_.popUndo(*img, box);
        if (!ok) return false;
        // box is filled by the manager's pop, so the caches and the view can only be refreshed
        // after it succeeded.
        ld.updateMipmapCaches(box);
        if (view) img->CopyToEx(*view, box.pos(), box);
        r = BoxToRect(box);
        return true;
    }

    CUndoMngr mngr_;
};

}  // namespace

void EnsureLayerUndoHistory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        SetLayerUndoFactory([](int32_t undo, int32_t redo) -> std::unique_ptr<CLayerUndoHistory> {
            return std::make_unique<CLayerUndo>(undo, redo);
        });
    });
}
