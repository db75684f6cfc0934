#include "controls/num_mngr.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdio>

#include <locale.h>

#include "base/message_boxes.h"

namespace {

char g_decimalSeparator = 0;

// x mod m with the sign of m (m > 0).
float FloorMod(float x, float m)
{
    const float r = std::fmod(x, m);
    return r < 0.0f ? r + m : r;
}

}  // namespace

char DecimalSeparator()
{
    if (g_decimalSeparator != 0) return g_decimalSeparator;
    const std::lconv* lc = std::localeconv();
    const char* p = lc ? lc->decimal_point : nullptr;
    return p && IsDecimalSeparatorChar(char32_t(p[0])) && p[1] == 0 ? p[0] : '.';
}

void SetDecimalSeparator(char c) { g_decimalSeparator = c; }

bool TextToNumber(float& value, const std::string& text, bool allowSign, int* overflow)
{
    if (overflow) *overflow = 0;
    std::string kept;
    bool signAllowed = allowSign, seenSep = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            kept.push_back(c);
        } else if (c == '-' && signAllowed) {
            kept.push_back(c);
        } else if (IsDecimalSeparatorChar(char32_t(c)) && !seenSep) {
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
        ++conversions;
        i = j;
    }
    // Formatted in the C locale, so that the only separator to put right is a period.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t was = cLocale ? uselocale(cLocale) : locale_t(0);
    char buf[64];
    std::snprintf(buf, sizeof buf, ok && conversions == 1 ? pattern.c_str() : "%g", double(value));
    if (was) uselocale(was);
    std::string out = buf;
    if (DecimalSeparator() != '.') std::replace(out.begin(), out.end(), '.', DecimalSeparator());
    return out;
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
        if (a && a != except && std::find(FAssociates.begin(), FAssociates.end(), a) != FAssociates.end())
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
        const float span = FWrapMax - FWrapMin;
        // A floor modulo from the wrap range's start: 250 in 200..300 stays 250, 370 in 0..360 is 10.
        FValue = span > 0.0f && std::isfinite(num) ? FWrapMin + FloorMod(num - FWrapMin, span) : FWrapMin;
    } else {
        FValue = Clamp(num);
    }
    UpdateAssociates(sender);
    DoChange();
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
