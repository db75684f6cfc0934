#pragma once
// Nib presets: CPenShapeObj is the tip of a brush, a standard nib (radius, minimum radius,
// flatness, rotation, falloff, hard edge) or an image nib (an 8-bit picture, 0 = full ink, with a
// zoom); CPenShapeMngr is the user's owning list of them with a current index, a modified flag,
// the last file path and one change event.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/engine_records.h"
#include "brush/preset_list.h"
#include "base/modedef.h"

class TChannel;
class TMTC;

enum ePenShapeType : uint8_t { pstStd = 0, pstImage = 1, pstMaxNum = 2 };

// The nib attributes of the version-2 brushes.
struct TkV2PenAttr {
    uint8_t AirMapType = ABMAP_FLAT90;  // eAirMap
    bool SmoothEdge = false;
};

// A standard nib's engine data as stored in brush and nib set files.
struct SPenShapeData {
    SGradeMapParam gradeMap;
    SPenParam penParam;
    SPenAttr penAttr;
};

struct SZoomRange {
    int32_t min = 100;
    int32_t max = 100;
};

class CPenShapeObj {
public:
    CPenShapeObj();
    CPenShapeObj(const SGradeMapParam* map, const SPenAttr* attr, const SPenParam* param);
    explicit CPenShapeObj(const SPenShapeData& data);
    ~CPenShapeObj();
    CPenShapeObj(const CPenShapeObj&) = delete;
    CPenShapeObj& operator=(const CPenShapeObj&) = delete;

    int32_t ID() const { return Fid; }
    int32_t setNewID();
    int32_t __setID(int32_t id);
    bool isEnable() const { return enable; }
    uint8_t getShapeType() const { return shapeType; }
    const std::string& Name() const { return Fname; }
    void setName(const std::string& name) { Fname = name; }
    int32_t getZoomRate() const { return zoomRate; }
    SZoomRange ZoomRange() const { return zoomRng; }
    const TChannel* Image() const { return shapeCH.get(); }
    int32_t ImageR() const { return imageRadius; }
    const SGradeMapParam& getGradeMap() const { return gradMap; }
    const SPenParam& getPenParam() const { return penParam; }
    const SPenAttr& getPenAttr() const { return penAttr; }
    void __GradeMap(const SGradeMapParam& v) { gradMap = v; }
    void __PenParam(const SPenParam& v) { penParam = v; }
    void __PenAttr(const SPenAttr& v) { penAttr = v; }
    float RealRadius() const;

    bool hasImage() const { return shapeType == pstImage && shapeCH != nullptr; }
    bool hasZoom() const { return hasImage(); }
    bool setGradeMapType(uint8_t t);
    bool setRadiusSingle(float v);
    float getRadiusSingle() const { return static_cast<float>(penParam.radius) / 100.0f; }
    int32_t getRadiusIntX100() const { return penParam.radius; }
    float getRadiusMinSingle() const { return static_cast<float>(penParam.radiusMin) / 1000.0f; }
    bool isAntiOff() const { return IsAntiOff(penAttr); }
    bool setAntiOff(bool on);

    void setData(const SGradeMapParam* map, const SPenParam* param, const SPenAttr* attr);
    void setDataOnly(const SGradeMapParam* map, const SPenParam* param, const SPenAttr* attr);
    void setData(const SPenShapeData& data);
    void setData(const TkV2PenAttr& attr2, const SPenParam& param, const SPenAttr& attr);
    bool getData(SPenShapeData& out) const;
    void setFormerData(const TkV2PenAttr& attr) { kV2PenAttr = attr; }
    bool getFormerData(TkV2PenAttr& out) const;

    bool copy(const CPenShapeObj& src);
    void clearImage();
    bool setImage(const TChannel& channel, bool init);
    // The picture's grey values become the nib (dark paints).
    bool setImage(const TMTC& image);
    // Takes ownership; refuses (false, nothing changed) an empty channel.
    bool attachImage(std::unique_ptr<TChannel> channel, bool init);
    bool changeZoom(int32_t v);
    float getImageScale() const { return static_cast<float>(zoomRate) / 100.0f; }
    void ConvertToFormerAirMapType();
    void ConvertToNewAirMapType();

private:
    void resetPenParam();

    bool enable = false;
    uint8_t shapeType = pstStd;
    int32_t Fid = 0;
    SGradeMapParam gradMap;
    SPenParam penParam;
    SPenAttr penAttr;
    TkV2PenAttr kV2PenAttr;
    std::string Fname;
    SZoomRange zoomRng;
    int32_t zoomRate = 100;
    std::unique_ptr<TChannel> shapeCH;
    int32_t imageRadius = 0;
};

class CPenShapeMngr : public CPresetList<CPenShapeObj> {
public:
    static constexpr int kDefaultShapeCount = 7;

    CPenShapeMngr() = default;

    bool getData(int idx, SPenShapeData& out) const;
    bool getCurData(SPenShapeData& out) const { return getData(getCurIndex(), out); }

    int appendShape(const SPenShapeData& data);
    int appendShape(std::unique_ptr<CPenShapeObj> obj) { return insertShape(Count(), std::move(obj)); }
    int appendShapeDup(const CPenShapeObj* obj);
    int insertShape(int idx, std::unique_ptr<CPenShapeObj> obj) { return insertItem(idx, std::move(obj)); }
    bool deleteShape(int idx) { return deleteItem(idx); }
    int appendDefaultShapes();
    bool makeDefault();

    // The nib set file (nib_set_file.h); a failure is shown with its code. True for code 0.
    bool load(const std::string& path, bool append);
    bool save(const std::string& path);
    // The set named by the profile or the default set (preset_mngr.h); when none loads, the
    // built-in nibs (with make) and no file name. True when a set was loaded or made.
    bool loadDefault(bool make);
};
