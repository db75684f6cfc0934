// The arithmetic of the JPEG options dialog: quality by class (whose values the profile keeps) or
// typed freely, the non-linear quality track, smoothing, greyscale and progressive encoding; and
// the 20-byte parameter record the encoder is handed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "controls/num_mngr.h"
#include "window/document_dialogs.h"

class CAppProfile;

inline constexpr int32_t kJpegClassCount = 4;
inline constexpr int32_t kJpegFreeQuality = 4;

// The class qualities of the profile: 0 very high, 2 standard, 3 low, any other high.
int32_t GetJpegClassQuality(const CAppProfile& p, int32_t cls);
// The class whose quality is nearest (ties to the better class).
int32_t GetJpegQualityClass(const CAppProfile& p, float quality);

// The quality track shows the quality non-linearly: 0 at quality 10, 0.5 at 75, 1 at 100.
double JpegQualityToTrack(double quality);
double JpegTrackToQuality(double t);

// Progressive, greyscale, smoothing on (each -1 or 0), quality, smoothing factor; little-endian.
std::array<uint8_t, 20> EncodeJpegParamRecord(const TJpegSaveOption& o);

class TJpegOptionModel {
public:
    enum class Field : uint8_t { classBox, quality, qualityTrack, smooth, smoothTrack, grayscale, progressive };

    // Opens with the profile's choices (greyscale always off).
    explicit TJpegOptionModel(const CAppProfile& profile);
    TJpegOptionModel(const TJpegOptionModel&) = delete;
    TJpegOptionModel& operator=(const TJpegOptionModel&) = delete;

    void setClass(int32_t cls);
    void setNumber(Field f, double v);
    // The value model of the quality or the smoothing (null for the others), for the dialog's
    // edit: a change of it moves the class and the track as setNumber does.
    TNumMngr* number(Field f);
    // Raised after every change the dialog shows.
    std::function<void()> OnChange;
    void setCheck(Field f, bool on);

    int32_t classIndex() const { return m_class; }
    const TNumMngr& quality() const { return m_quality; }
    const TNumMngr& smooth() const { return m_smooth; }
    double qualityTrack() const { return m_trackQ; }
    double smoothTrack() const { return m_trackS; }
    bool grayscale() const { return m_gray; }
    bool progressive() const { return m_prog; }
    const TJpegSaveOption& value() const { return FCurValue; }

    // What OK stores (greyscale is not stored).
    void storeToProfile(CAppProfile& p) const;

private:
    void valueChange(Field sender);
    void refill();

    const CAppProfile& m_profile;
    int32_t m_class = 1;
    TNumMngr m_quality, m_smooth;
    double m_trackQ = 0.5, m_trackS = 0;
    bool m_gray = false, m_prog = false;
    bool FUpdateNow = false;
    TJpegSaveOption FCurValue;
};
