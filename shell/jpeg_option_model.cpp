/*
 * Holds the JPEG save settings and keeps the quality number, its class and the two slider
 * positions consistent. A setter changes one value and passes its field to valueChange, which
 * derives the dependent values, lets refill rebuild FCurValue and raises OnChange. The profile
 * gives the quality belonging to each class as well as the starting values, and storeToProfile
 * writes the settings back. FUpdateNow stops the numbers set on the way from starting another
 * round.
 */
#include "shell/jpeg_option_model.h"

#include <vector>

#include "base/byte_fields.h"
#include "base/profile.h"
#include "base/length_units.h"
#include "shell/dialog_fields.h"

namespace {

constexpr double kQualityMin = 10.0, kQualityMax = 100.0;

}  // namespace

int32_t GetJpegClassQuality(const CAppProfile& p, int32_t cls)
{
    switch (cls) {
        case 0: return p.jpegQVHigh;
        case 2: return p.jpegQStd;
        case 3: return p.jpegQLow;
        // Class 1, and also any number outside the known classes.
        default: return p.jpegQHigh;
    }
}

int32_t GetJpegQualityClass(const CAppProfile& p, float quality)
{
    // Comparing twice the quality with the sum of two neighbours finds the nearer class without
    // halving. With neighbours at 90 and 80, a quality of 85 gives 170 >= 170 and takes the better
    // class. The profile's qualities must descend from class 0 to 3 for this to work.
    const float a = 2.0f * quality;
    if (a >= float(p.jpegQVHigh + p.jpegQHigh)) return 0;
    if (a >= float(p.jpegQHigh + p.jpegQStd)) return 1;
    if (a >= float(p.jpegQStd + p.jpegQLow)) return 2;
    return 3;
}

double JpegQualityToTrack(double quality)
{
    const double v = std::clamp((quality - kQualityMin) / (kQualityMax - kQualityMin), 0.0, 1.0);
    // A curve that gives high qualities more of the track: quality 55 is v = 0.5 and lies at 2.5 /
    // 9, about 0.28. The ends map to 0 and 1, and the divisor stays between 5 and 13.
    return 5.0 * v / (13.0 - 8.0 * v);
}

double JpegTrackToQuality(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // The exact inverse of the curve in JpegQualityToTrack: the middle of the track gives v = 6.5
    // / 9 and so quality 75.
    const double v = 13.0 * t / (8.0 * t + 5.0);
    return kQualityMin + v * (kQualityMax - kQualityMin);
}

std::array<uint8_t, 20> EncodeJpegParamRecord(const TJpegSaveOption& o)
{
    std::vector<uint8_t> bytes;
    EvWriter w(bytes);
    // Flags are 32-bit values, with -1 for true. The five fields of four bytes fill the 20-byte
    // array exactly, so another field needs a larger array.
    w.i32(o.Progressive ? -1 : 0);
    w.i32(o.Grayscale ? -1 : 0);
    w.i32(o.Smooth > 0 ? -1 : 0);
    w.i32(o.Quality);
    w.i32(o.Smooth);
    std::array<uint8_t, 20> r{};
    std::copy(bytes.begin(), bytes.end(), r.begin());
    return r;
}

TJpegOptionModel::TJpegOptionModel(const CAppProfile& profile) : m_profile(profile)
{
    // Held while the starting values go in; the change callbacks are attached only at the end.
    FUpdateNow = true;
    m_quality.SetValues(nullptr, 75, kQualityMin, kQualityMax);
    m_quality.setValueDefault(75);
    m_smooth.SetValues(nullptr, 0, 0, 100);
    // A valid class takes its quality from the profile's table. Otherwise the separately stored
    // quality is used, and the nearest class is derived from it.
    if (profile.jpegQType >= 0 && profile.jpegQType < kJpegClassCount) {
        m_class = profile.jpegQType;
        m_quality.SetNumber(nullptr, GetJpegClassQuality(profile, m_class));
    } else {
        m_quality.SetNumber(nullptr, profile.jpegQuality);
        m_class = GetJpegQualityClass(profile, float(m_quality.Value()));
    }
    m_smooth.SetNumber(nullptr, profile.jpegValSmooth);
    m_prog = profile.jpegUseProgressive;
    m_gray = false;
    m_trackQ = JpegQualityToTrack(m_quality.Value());
    m_trackS = m_smooth.Value() / 100.0;
    FUpdateNow = false;
    // No valueChange has run yet, so FCurValue must be filled here.
    refill();
    m_quality.setOnChange([this] { valueChange(Field::quality); });
    m_smooth.setOnChange([this] { valueChange(Field::smooth); });
}

TNumMngr* TJpegOptionModel::number(Field f)
{
    return f == Field::quality ? &m_quality : f == Field::smooth ? &m_smooth : nullptr;
}

void TJpegOptionModel::refill()
{
    // The class is reported only if the number equals its quality exactly. With a class quality of
    // 80, a number of 82 is reported as kJpegFreeQuality, although m_class still holds the nearest
    // class.
    FCurValue.QualityType =
        m_quality.Value() != GetJpegClassQuality(m_profile, m_class) ? kJpegFreeQuality : m_class;
    FCurValue.Quality = RoundField(m_quality.Value());
    FCurValue.Smooth = RoundField(m_smooth.Value());
    FCurValue.Grayscale = m_gray;
    FCurValue.Progressive = m_prog;
}

void TJpegOptionModel::setClass(int32_t cls)
{
    m_class = std::clamp(cls, 0, kJpegClassCount - 1);
    valueChange(Field::classBox);
}

void TJpegOptionModel::setNumber(Field f, double v)
{
    switch (f) {
        case Field::quality:
        // The recomputation is handed to SetFieldNumber, so these fields return instead of
        // reaching the call at the end.
        case Field::smooth: SetFieldNumber(*number(f), v, [&] { valueChange(f); }); return;
        case Field::qualityTrack: m_trackQ = std::clamp(v, 0.0, 1.0); break;
        case Field::smoothTrack: m_trackS = std::clamp(v, 0.0, 1.0); break;
        default: return;
    }
    valueChange(f);
}

void TJpegOptionModel::setCheck(Field f, bool on)
{
    if (f == Field::grayscale)
        m_gray = on;
    else if (f == Field::progressive)
        m_prog = on;
    else
        return;
    // Reached only for the two check fields; others return without a recomputation.
    valueChange(f);
}

void TJpegOptionModel::valueChange(Field sender)
{
    if (FUpdateNow) return;
    FUpdateNow = true;
    // Each case rewrites the values that depend on the sender but not the sender itself, so a
    // slider being dragged is not moved by its own rounding through the number.
    switch (sender) {
        case Field::classBox:
            m_quality.SetNumber(nullptr, GetJpegClassQuality(m_profile, m_class));
            m_trackQ = JpegQualityToTrack(m_quality.Value());
            break;
        case Field::quality:
            m_class = GetJpegQualityClass(m_profile, float(m_quality.Value()));
            m_trackQ = JpegQualityToTrack(m_quality.Value());
            break;
        case Field::qualityTrack:
            m_quality.SetNumber(nullptr, JpegTrackToQuality(m_trackQ));
            m_class = GetJpegQualityClass(m_profile, float(m_quality.Value()));
            break;
        case Field::smooth: m_trackS = m_smooth.Value() / 100.0; break;
        case Field::smoothTrack: m_smooth.SetNumber(nullptr, m_trackS * 100.0); break;
        case Field::grayscale:
        case Field::progressive: break;
    }
    // Released before OnChange, so a handler can set further values; refill comes first so that it
    // reads a current FCurValue.
    FUpdateNow = false;
    refill();
    if (OnChange) OnChange();
}

void TJpegOptionModel::storeToProfile(CAppProfile& p) const
{
    // Compared with the class qualities of m_profile, not those of p. The number is stored as
    // well, even when a class applies.
    p.jpegQType = m_quality.Value() != GetJpegClassQuality(m_profile, m_class) ? kJpegFreeQuality : m_class;
    p.jpegQuality = RoundField(m_quality.Value());
    p.jpegValSmooth = RoundField(m_smooth.Value());
    // Derived from the rounded value, so a smoothing that rounds to 0 is stored as off. Grayscale
    // is not stored, and the constructor starts with it off.
    p.jpegUseSmooth = p.jpegValSmooth > 0;
    p.jpegUseProgressive = m_prog;
}
