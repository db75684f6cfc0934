// Patterns that modulate painting: while a stroke or fill uses one, the coverage of every pixel is
// multiplied by the pattern's value there, so paint lands only where the pattern is bright. A
// plain 8-bit image repeats over the canvas (CPat8); a screen tone is computed from its attributes
// (CPat8Tone). Both answer through CPatObj.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brush/tone_maker.h"
#include "image/channel.h"
#include "image/geometry.h"

class TMTC;

enum ePatObjType : uint8_t { potStd = 0, potTone = 1 };

struct SPatZoomRange {
    int32_t min = 0;
    int32_t max = 0;
};

class CPatObj {
public:
    enum : int32_t { kFlagColor = 1, kFlagAlpha = 2 };

    virtual ~CPatObj();
    CPatObj(const CPatObj&) = delete;
    CPatObj& operator=(const CPatObj&) = delete;

    int32_t ID() const { return Fid; }
    int32_t setNewID();
    int32_t Width() const { return size.x; }
    int32_t Height() const { return size.y; }
    const std::string& Name() const { return Fname; }
    ePatObjType getObjType() const { return objType; }
    bool isEnable() const { return enable; }
    bool isColorEnable() const { return (flags & kFlagColor) != 0; }
    bool isAlphaEnable() const { return (flags & kFlagAlpha) != 0; }
    int32_t Flags() const { return flags; }
    const sPos& Offset() const { return ofs; }
    void setOffset(const sPos& p) { ofs = p; }
    int32_t Zoom() const { return zoom; }
    void setZoom(int32_t z) { zoom = z; }

    // Enabled only when the image is usable; returns whether it is.
    bool setEnable(bool sw);

    // The address of the image byte at (x, y) of one repeat.
    virtual uint8_t* seek(int32_t x, int32_t y) const = 0;
    // The pattern's value 0..255 at canvas pixel (x, y).
    virtual uint32_t getValue(int32_t x, int32_t y) const = 0;
    virtual sSize getOfsSize() const { return size; }
    virtual SPatZoomRange getZoomRange() const;
    virtual void setName(const std::string& name) { Fname = name; }
    virtual bool copyImage(const TChannel& ch);
    // One repeat, drawn for display into the box of tc.
    virtual void drawImage(TMTC& tc, const sBox& reqBox) const;
    virtual void drawImageRepeat(TMTC& tc, const sBox& reqBox) const;
    virtual void drawPreview(TMTC& tc, const sBox& reqBox) const { drawImageRepeat(tc, reqBox); }

    // The byte of the repeat under canvas pixel (x, y) after the offset, wrapped into the image.
    uint8_t* seekPattern(int32_t x, int32_t y) const;
    // Steps a row cursor one pixel on: back to the repeat's first column after its last.
    void nextScreenTone(uint8_t*& dat, int32_t& x) const;

protected:
    CPatObj(int32_t w, int32_t h, int32_t f);
    CPatObj(const CPatObj& src, bool);
    // Images are never smaller than one pixel, so wrapping never divides by zero.
    static sSize AtLeastOnePixel(int32_t w, int32_t h) { return {w < 1 ? 1 : w, h < 1 ? 1 : h}; }

    bool enable = false;
    int32_t Fid = 0;
    ePatObjType objType = potStd;
    sPos ofs{0, 0};
    sSize size{1, 1};
    int32_t zoom = 100;
    int32_t flags = 0;
    std::string Fname;
    const TChannel* imgObj = nullptr;  // the subclass's image
};

class CPat8 : public CPatObj {
public:
    CPat8(int32_t w, int32_t h, int32_t f);
    // A copy of src's image and negative flag (a fresh id).
    explicit CPat8(const CPat8& src);

    const TChannel& Image() const { return memCH; }
    bool Nega() const { return Fnega; }
    void setNega(bool v) { Fnega = v; }

    uint8_t* seek(int32_t x, int32_t y) const override { return memCH.seek(x, y); }
    uint32_t getValue(int32_t x, int32_t y) const override;
    bool copyImage(const TChannel& ch) override;
    void drawImage(TMTC& tc, const sBox& reqBox) const override;
    bool copy(const CPat8& src) { return copyImage(src.memCH); }
    // The image becomes a copy of ch at ch's size.
    bool update(const TChannel& ch);

protected:
    TChannel memCH;
    bool Fnega = false;
};

class CPat8Tone : public CPat8 {
public:
    static constexpr int32_t kImageEdge = 64;  // the rendered image of previews and files

    CPat8Tone();
    // The plain part and the attributes; an own maker becomes a new own maker, a shared one stays
    // shared.
    explicit CPat8Tone(const CPat8Tone& src);
    ~CPat8Tone() override;

    const SToneAttr& Tone() const { return toneAttr; }
    CToneMaker* Maker() const { return toneMaker; }

    // Takes the attributes: shares maker when given (else makes its own); with mk (always when ch
    // is absent) builds the lattice; the image is ch when given, else rendered from the maker.
    bool build(const SToneAttr* attr, CToneMaker* maker, bool mk, const TChannel* ch);

    uint32_t getValue(int32_t x, int32_t y) const override;
    sSize getOfsSize() const override;
    SPatZoomRange getZoomRange() const override;
    void setName(const std::string& name) override;
    void drawImage(TMTC& tc, const sBox& reqBox) const override { drawImageWithOffset(tc, reqBox, 0, 0); }
    void drawImageRepeat(TMTC& tc, const sBox& reqBox) const override { drawImage(tc, reqBox); }
    void drawPreview(TMTC& tc, const sBox& reqBox) const override;
    void drawImageWithOffset(TMTC& tc, const sBox& reqBox, int32_t dx, int32_t dy) const;

private:
    // A maker shared with other tones holds the lattice built last; before the tone reads it, it
    // builds its own lattice again when another tone built since.
    bool ensureLattice() const;

    SToneAttr toneAttr;
    CToneMaker* toneMaker = nullptr;
    std::unique_ptr<CToneMaker> ownedMaker;
    mutable uint32_t builtSerial = 0;
    mutable bool latticeOwn = false;
};
