#include "controls/num_mngr.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <locale.h>

#include "base/message_boxes.h"

namespace {

char32_t g_decimalSeparator = 0;

// The code point that starts at text[i] in UTF-8, i moved past it; a byte that starts none is
// read as itself (never a digit, a minus or a separator) and passed.
char32_t NextCodePoint(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra <= 0 || i + size_t(extra) >= text.size()) {
        ++i;
        return b;
    }
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + size_t(k)) & 0xC0) != 0x80) {
            ++i;
            return b;
        }
        c = (c << 6) | (byte(i + size_t(k)) & 0x3F);
    }
    i += size_t(extra) + 1;
    return c;
}

std::string Utf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s.push_back(char(c));
    } else if (c < 0x800) {
        s.push_back(char(0xC0 | (c >> 6)));
        s.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        s.push_back(char(0xE0 | (c >> 12)));
        s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(char(0x80 | (c & 0x3F)));
    } else {
        s.push_back(char(0xF0 | (c >> 18)));
        s.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(char(0x80 | (c & 0x3F)));
    }
    return s;
}

// The places of the last digit a conversion shows, as the power of ten it stands for (-2 for
// "%1.2f"); false for a conversion whose rounding is left to the C library.
bool LastDigitPower(char conversion, int precision, double magnitude, int& power)
{
    if (conversion == 'f') {
        power = -precision;
        return true;
    }
    if (magnitude == 0.0 || !std::isfinite(magnitude)) return false;
    int e = int(std::floor(std::log10(magnitude)));
    // log10 may miss by one beside a power of ten.
    if (std::pow(10.0, e) > magnitude) --e;
    if (std::pow(10.0, e + 1) <= magnitude) ++e;
    if (conversion == 'g') precision = std::max(precision, 1) - 1;
    power = e - precision;
    return true;
}

// Whether a magnitude lies exactly halfway between two numbers shown to the power of ten given.
// A float times a power of ten up to 10^12 is exact in a double, and so is the remainder of a
// division by 10^k; smaller last digits than 10^-12 are never met halfway in practice.
bool Halfway(double magnitude, int power)
{
    if (power < 0) {
        if (power < -12) return false;
        const double scaled = magnitude * std::pow(10.0, -power);
        return scaled - std::floor(scaled) == 0.5;
    }
    if (power > 22) return false;
    const double unit = std::pow(10.0, power);
    return std::fmod(magnitude, unit) == unit / 2;
}

}  // namespace

char32_t DecimalSeparator()
{
    if (g_decimalSeparator != 0) return g_decimalSeparator;
    const std::lconv* lc = std::localeconv();
    const std::string point = lc && lc->decimal_point ? lc->decimal_point : "";
    if (point.empty()) return '.';
    size_t i = 0;
    const char32_t c = NextCodePoint(point, i);
    // A separator of more than one character, or one that could be part of a number, is not one
    // a field can show and read back.
    if (i != point.size() || (c >= '0' && c <= '9') || c == '-' || c < 0x20) return '.';
    return c;
}

void SetDecimalSeparator(char32_t c) { g_decimalSeparator = c; }

bool TextToNumber(float& value, const std::string& text, bool allowSign, int* overflow)
{
    if (overflow) *overflow = 0;
    const char32_t separator = DecimalSeparator();
    std::string kept;
    bool signAllowed = allowSign, seenSep = false;
    for (size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        if (c >= '0' && c <= '9') {
            kept.push_back(char(c));
        } else if (c == '-' && signAllowed) {
            kept.push_back('-');
        } else if (c == separator && !seenSep) {
            kept.push_back('.');
            seenSep = true;
        } else {
            continue;
        }
        // A minus survives only in front of everything else.
        signAllowed = false;
    }
    if (kept.empty() || kept == "-" || kept == ".") return false;
    double d = 0.0;
    const char* first = kept.data();
    const char* last = kept.data() + kept.size();
    const auto [ptr, ec] = std::from_chars(first, last, d);
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && std::fabs(d) > double(FLT_MAX))) {
        if (overflow) *overflow = kept[0] == '-' ? -1 : 1;
        return false;
    }
    if (ec != std::errc() || ptr != last) {
        ShowInfoMessage("EConvertError : '" + text + "' is not a valid floating point value");
        return false;
    }
    value = float(d);
    return true;
}

std::string FormatNumber(const std::string& pattern, float value)
{
    // The pattern comes from code; one floating-point conversion is all it may hold.
    int conversions = 0;
    bool ok = true;
    char conversion = 0;
    int precision = 6;
    size_t convBegin = 0, convEnd = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < pattern.size() && (std::isdigit(static_cast<unsigned char>(pattern[j])) || pattern[j] == '.' ||
                                      pattern[j] == '-' || pattern[j] == '+'))
            ++j;
        if (j >= pattern.size() || (pattern[j] != 'f' && pattern[j] != 'g' && pattern[j] != 'e')) ok = false;
        if (j < pattern.size()) {
            conversion = pattern[j];
            const size_t dot = pattern.find('.', i);
            precision = dot < j ? std::atoi(pattern.c_str() + dot + 1) : 6;
            convBegin = i, convEnd = j + 1;
        }
        ++conversions;
        i = j;
    }
    if (!(ok && conversions == 1)) {
        conversion = 'g';
        precision = 6;
        convBegin = 0, convEnd = 0;
    }
    double shown = value;
    int power = 0;
    if (LastDigitPower(conversion, precision, std::fabs(shown), power) && Halfway(std::fabs(shown), power))
        shown = std::nextafter(shown, shown < 0 ? -HUGE_VAL : HUGE_VAL);
    // Formatted in the C locale, so that the only separator to put right is a point.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t was = cLocale ? uselocale(cLocale) : locale_t(0);
    char buf[64];
    std::snprintf(buf, sizeof buf, ok && conversions == 1 ? pattern.c_str() : "%g", shown);
    std::string out = buf;
    // Significant digits are shown in digits even where the C library would write an exponent
    // (1e+06, 1.2e-05), which no field could read back: 1000000, 0.000012.
    if (conversion != 'f' && out.find_first_of("eE") != std::string::npos && std::isfinite(shown) && shown != 0.0) {
        const size_t e = out.find_first_of("eE");
        const int exponent = std::atoi(out.c_str() + e + 1);
        const int digits = conversion == 'g' ? std::max(precision, 1) - 1 : precision;
        const int decimals = std::max(0, digits - exponent);
        // The number as rounded to its digits, read back from the C library's own writing.
        const double rounded = std::strtod(out.c_str() + out.find_first_of("-0123456789"), nullptr);
        std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
        std::string number = buf;
        if (conversion == 'g' && number.find('.') != std::string::npos) {
            number.erase(number.find_last_not_of('0') + 1);
            if (number.back() == '.') number.pop_back();
        }
        const auto literal = [](std::string_view piece) {
            std::string t;
            for (size_t k = 0; k < piece.size(); ++k) {
                t.push_back(piece[k]);
                if (piece[k] == '%' && k + 1 < piece.size() && piece[k + 1] == '%') ++k;
            }
            return t;
        };
        out = literal(std::string_view(pattern).substr(0, convBegin)) + number +
              literal(std::string_view(pattern).substr(std::min(convEnd, pattern.size())));
        if (convEnd == 0) out = number;
    }
    if (was) uselocale(was);
    // A negative number that rounds to nothing is shown as nothing, without a sign ("-0.0").
    const size_t minus = out.find('-');
    if (minus != std::string::npos &&
        out.find_first_of("123456789") > std::min(out.find_first_of("eE"), out.size()))
        out.erase(minus, 1);
    const char32_t separator = DecimalSeparator();
    if (separator == '.') return out;
    std::string put;
    const std::string sep = Utf8(separator);
    for (const char c : out)
        if (c == '.')
            put += sep;
        else
            put.push_back(c);
    return put;
}

float WrapToRange(float num, float wrapMin, float wrapMax)
{
    const float span = wrapMax - wrapMin;
    if (!(span > 0.0f) || !std::isfinite(num)) return wrapMin;
    // The remainder toward zero is exact, and the ends stay where they are: 180 in -180..180 is 180,
    // -180 is -180, while 360 in 0..360 is 0. A zero remainder is +0, as the subtraction of whole
    // turns gives it.
    float v = std::fmod(num, span);
    if (v == 0.0f) v = 0.0f;
    if (v < wrapMin)
        v += span;
    else if (v > wrapMax)
        v -= span;
    // A range that does not hold 0 may lie more than one turn from the remainder.
    if (v < wrapMin)
        v += span * std::ceil((wrapMin - v) / span);
    else if (v > wrapMax)
        v -= span * std::ceil((v - wrapMax) / span);
    return std::clamp(v, wrapMin, wrapMax);
}

TNumMngr::~TNumMngr()
{
    const std::vector<INumAssociate*> list = std::move(FAssociates);
    for (INumAssociate* a : list)
        if (a) a->DetachAssociate();
}

int TNumMngr::Add(INumAssociate* a)
{
    if (!a) return -1;
    std::erase(FAssociates, a);
    FAssociates.push_back(a);
    return int(FAssociates.size()) - 1;
}

int TNumMngr::Remove(INumAssociate* a)
{
    const auto it = std::find(FAssociates.begin(), FAssociates.end(), a);
    if (it == FAssociates.end()) return -1;
    const int index = int(it - FAssociates.begin());
    FAssociates.erase(it);
    return index;
}

bool TNumMngr::UpdateAssociates(const INumAssociate* except)
{
    // An associate's refresh may register or drop others; walk a copy.
    const std::vector<INumAssociate*> list = FAssociates;
    for (INumAssociate* a : list)
        if (a && a != except && a != FTyping && std::find(FAssociates.begin(), FAssociates.end(), a) != FAssociates.end())
            a->UpdateValues();
    return true;
}

float TNumMngr::Clamp(float v) const
{
    v = v > FValueMin ? v : FValueMin;
    return v >= FValueMax ? FValueMax : v;
}

float TNumMngr::SetNumber(const INumAssociate* sender, float num)
{
    if (num == FValue || std::isnan(num)) return FValue;
    if (FWrapAround) {
        FValue = WrapToRange(num, FWrapMin, FWrapMax);
    } else {
        FValue = Clamp(num);
    }
    UpdateAssociates(sender);
    if (sender) {
        const INumAssociate* outer = FTyping;
        FTyping = sender;
        DoChange();
        FTyping = outer;
    } else {
        DoChange();
    }
    return FValue;
}

float TNumMngr::SetString(const INumAssociate*, const std::string& text)
{
    float v = 0.0f;
    int overflow = 0;
    if (TextToNumber(v, text, IsSigned(), &overflow)) return SetNumber(nullptr, v);
    if (overflow != 0) {
        // The end of the range on the number's side, reported like any change.
        FValue = overflow < 0 ? FValueMax : FValueMin;
        return SetNumber(nullptr, overflow < 0 ? FValueMin : FValueMax);
    }
    return FValue;
}

void TNumMngr::Reset(const INumAssociate*) { SetNumber(nullptr, FValueDefault); }

void TNumMngr::Increment(const INumAssociate*, bool shift)
{
    float step = FUseCenter ? (FValue >= FValueCenter ? FAmountHigh : FAmountLow) : FAmount;
    if (shift) step *= 10.0f;
    SetNumber(nullptr, FValue + step);
}

void TNumMngr::Decrement(const INumAssociate*, bool shift)
{
    float step = FUseCenter ? (FValue > FValueCenter ? FAmountHigh : FAmountLow) : FAmount;
    if (shift) step *= 10.0f;
    SetNumber(nullptr, FValue - step);
}

bool TNumMngr::SetValues(const INumAssociate*, float value, float min, float max)
{
    if (!(min <= max)) return false;
    FValueMin = min;
    FValueMax = max;
    const float v = Clamp(value);
    if (v != FValue)
        SetNumber(nullptr, v);
    else
        DoChange();
    return true;
}

bool TNumMngr::SetWraps(const INumAssociate*, bool wrap, float min, float max)
{
    if (!(min <= max)) return false;
    FWrapMin = std::max(min, FValueMin);
    FWrapMax = std::min(max, FValueMax);
    setWrapAround(wrap);
    return true;
}

void TNumMngr::setValueMin(float v)
{
    if (v == FValueMin || std::isnan(v)) return;
    FValueMin = v;
    if (FWrapMin < v) FWrapMin = v;
    if (FValueMax < v) FValueMax = v;
    if (FValue < v) SetNumber(nullptr, v);
    UpdateAssociates(nullptr);
}

void TNumMngr::setValueMax(float v)
{
    if (v == FValueMax || std::isnan(v)) return;
    FValueMax = v;
    if (FWrapMax > v) FWrapMax = v;
    if (FValueMin > v) FValueMin = v;
    if (FValue > v) SetNumber(nullptr, v);
    UpdateAssociates(nullptr);
}

void TNumMngr::setValueDefault(float v)
{
    v = Clamp(v);
    if (v == FValueDefault) return;
    FValueDefault = v;
    UpdateAssociates(nullptr);
}

void TNumMngr::setValueCenter(float v)
{
    if (!std::isnan(v)) FValueCenter = Clamp(v);
}

void TNumMngr::setWrapAround(bool v)
{
    if (v == FWrapAround) return;
    FWrapAround = v;
    UpdateAssociates(nullptr);
}

void TNumMngr::setWrapMin(float v)
{
    if (v == FWrapMin || std::isnan(v)) return;
    FWrapMin = v;
    if (FValueMin > v) FValueMin = v;
    if (FWrapMax < FWrapMin) FWrapMax = FWrapMin;
    UpdateAssociates(nullptr);
}

void TNumMngr::setWrapMax(float v)
{
    if (v == FWrapMax || std::isnan(v)) return;
    FWrapMax = v;
    if (FWrapMin > v) FWrapMin = v;
    if (FValueMax < FWrapMax) FValueMax = FWrapMax;
    UpdateAssociates(nullptr);
}

float TNumMngr::Position() const
{
    const float lo = FWrapAround ? FWrapMin : FValueMin, hi = FWrapAround ? FWrapMax : FValueMax;
    if (!FUseCenter) return hi > lo ? (FValue - lo) / (hi - lo) : 0.0f;
    if (FValue < FValueCenter) return FValueCenter > lo ? (FValue - lo) * 0.5f / (FValueCenter - lo) : 0.0f;
    if (FValue > FValueCenter) return hi > FValueCenter ? (FValue - FValueCenter) * 0.5f / (hi - FValueCenter) + 0.5f : 1.0f;
    return 0.5f;
}

void TNumMngr::setPosition(float p)
{
    if (std::isnan(p)) return;
    const float lo = FWrapAround ? FWrapMin : FValueMin, hi = FWrapAround ? FWrapMax : FValueMax;
    float v;
    if (!FUseCenter)
        v = lo + p * (hi - lo);
    else if (p < 0.5f)
        v = lo + p * (FValueCenter - lo) * 2.0f;
    else if (p == 0.5f)
        v = FValueCenter;
    else
        v = FValueCenter + (hi - FValueCenter) * (p - 0.5f) * 2.0f;
    SetNumber(nullptr, v);
}
