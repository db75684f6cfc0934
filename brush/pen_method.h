// Brush presets: CPenMethodObj is one saved brush (its engine data, a name, an optional icon and
// a nib of its own); CPenMethodMngr is the user's brush set, which always offers at least one
// brush of every brush mode from pmPencil3 to pmAirBrush5.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brush/engine_records.h"
#include "brush/pen_shape.h"
#include "brush/preset_list.h"

class TMTC;

struct SPenRenderOpt {
    bool enbGrad = false;  // paint with the gradient
    bool enbTone = false;  // paint through the screen tone
};

// A brush preset's engine data as the brush set file stores it.
struct SPenMethodData {
    SPenRenderAttr renderAttr;
    SPenRenderOpt renderOpt;
    SStrokeParam strokeParam;
};

class CPenMethodObj {
public:
    static constexpr int32_t kIconEdge = 128;     // the stored icon fits in this square
    static constexpr int32_t kListIconEdge = 32;  // the icon the lists show

    CPenMethodObj();
    explicit CPenMethodObj(const SPenMethodData& data);
    ~CPenMethodObj();
    CPenMethodObj(const CPenMethodObj&) = delete;
    CPenMethodObj& operator=(const CPenMethodObj&) = delete;

    int32_t ID() const { return Fid; }
    int32_t setNewID();
    bool isEnable() const { return enable; }
    const std::string& Name() const { return methodName; }
    void setName(const std::string& name) { methodName = name; }
    const SPenRenderAttr& getRenderAttr() const { return methodData.renderAttr; }
    const SPenRenderOpt& getRenderOpt() const { return methodData.renderOpt; }
    const SStrokeParam& getStrokeParam() const { return methodData.strokeParam; }
    const TMTC* getIconTC() const { return curIconTC.get(); }
    const TMTC* getOrgIconTC() const { return orgIconTC.get(); }
    CPenShapeObj* getShapeObj() const { return shapeObj.get(); }

    // Enabled by the attributes; false (nothing set) without them. opt and param when given.
    bool setData(const SPenRenderAttr* attr, const SPenRenderOpt* opt, const SStrokeParam* param);
    bool setData(const SPenMethodData& data);
    bool getData(SPenMethodData& out) const;
    // Name, icon, data and nib of an enabled source.
    bool copy(const CPenMethodObj& src);

    bool hasShape() const { return shapeObj != nullptr && shapeObj->isEnable(); }
    bool getShape(SPenShapeData& out) const;
    void attachShape(std::unique_ptr<CPenShapeObj> nib) { shapeObj = std::move(nib); }
    bool setShape(const CPenShapeObj& nib);
    bool setShape(const SPenShapeData& data);

    bool hasIcon() const;
    // Keeps the picture fitted into 128 x 128 and a 32 x 32 list icon with it centred (shrunk
    // when larger, never enlarged). No picture, or an empty one, removes the icon (true).
    bool setIcon(const TMTC* image);

private:
    bool enable = false;
    int32_t Fid = 0;
    std::string methodName;
    SPenMethodData methodData;
    std::unique_ptr<CPenShapeObj> shapeObj;
    std::unique_ptr<TMTC> orgIconTC;
    std::unique_ptr<TMTC> curIconTC;
};

// The brush mode of a preset's render attributes; false when they give none.
bool PenMethodObjToPaintMode(const CPenMethodObj& obj, uint8_t& mode);

class CPenMethodMngr : public CPresetList<CPenMethodObj> {
public:
    // Brush modes every set offers: pmPencil3 (1) to pmAirBrush5 (21).
    static constexpr int kFirstPresetMode = 1;
    static constexpr int kLastPresetMode = 21;

    CPenMethodMngr() = default;

    int findIndex(int32_t id) const;
    CPenMethodObj* getObjFromID(int32_t id, int& idx) const;

    int insertMethod(int idx, std::unique_ptr<CPenMethodObj> obj) { return insertItem(idx, std::move(obj)); }
    bool deleteMethod(int idx) { return deleteItem(idx); }
    int appendMethod(std::unique_ptr<CPenMethodObj> obj) { return insertMethod(Count(), std::move(obj)); }
    int appendMethodDup(const CPenMethodObj* obj);
    int appendMethod(const SPenMethodData& data, const SPenShapeData* nibData, const std::string* name);

    // Every brush mode occurs among the presets.
    bool check() const;
    // Appends one built-in brush for every mode the set lacks, in mode order.
    bool makeDefault();

    // The brush set file (brush_set_file.h); a failure is shown with its code. The set is made
    // complete afterwards; true when it is.
    bool load(const std::string& path, bool append);
    bool save(const std::string& path);
    // The set named by the profile or the default set, completed with built-in brushes (with
    // make). True when every mode is offered.
    bool loadDefault(bool make);
};
