// The value model behind every numeric control: one single-precision value with its range,
// default, steps, an optional centre that splits the range into two halves at position 0.5, and an
// optional wrap-around range. The controls that show the value register as its associates; a
// change refreshes every associate but the one that made it, then raises OnChange. Sliders speak
// through Position, a fraction of the range. Headless.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A control that shows a manager's value.
class INumAssociate {
public:
    virtual ~INumAssociate() = default;
    // The value changed: reformat or redraw.
    virtual void UpdateValues() = 0;
    // The manager goes away: forget it without calling back.
    virtual void DetachAssociate() = 0;
};

// Converts a numeric control's text, the one rule every number field reads by: digits 0-9, a minus
// in front (when allowed) and the first of the locale's decimal separators are kept, anything else
// is dropped ("12abc" gives 12). So a group separator is never taken for the decimal one: "1.000"
// under a locale writing a decimal comma, and "1,000" or "1 000" under one writing a point, are a
// thousand. The text is UTF-8. False, value untouched, for nothing left or a text that does not
// convert; a number beyond single precision also gives false, with *overflow set to -1 or 1 by its
// sign.
bool TextToNumber(float& value, const std::string& text, bool allowSign, int* overflow = nullptr);
// The decimal separator the numeric controls show and read: the one of the C library's numeric
// locale, which the toolkit takes from the environment at start (a point where that is not one
// character), unless set.
char32_t DecimalSeparator();
// Sets the separator; 0 follows the locale again.
void SetDecimalSeparator(char32_t c);
// Whether c, typed or read, is the decimal separator.
inline bool IsDecimalSeparatorChar(char32_t c) { return c == DecimalSeparator(); }

class TNumMngr {
public:
    TNumMngr() = default;
    TNumMngr(const TNumMngr&) = delete;
    TNumMngr& operator=(const TNumMngr&) = delete;
    // Every associate still registered is detached.
    ~TNumMngr();

    // A null associate gives -1; one already listed moves to the end. The list index.
    int Add(INumAssociate* a);
    // The former index, -1 when not listed.
    int Remove(INumAssociate* a);
    // Refreshes every associate but except (and the field being typed in, see SetNumber); always
    // true.
    bool UpdateAssociates(const INumAssociate* except);

    // The core setter: clamps (or wraps) and stores the number, refreshes the associates but
    // sender and raises OnChange, also when clamping left the value where it was. A number equal
    // to the value, or one that is not a number, changes nothing. A sender is a field applying what
    // is typed in it: while OnChange runs, whatever is set here again leaves that field alone too,
    // so that a handler rounding the value does not rewrite the text under the person's keys. The
    // resulting value.
    float SetNumber(const INumAssociate* sender, float num);
    // Converts the text and applies it with no sender (every associate refreshed, the field that
    // held the text too), so a number beyond the range is clamped or brought round as the setter
    // does: 1000 taken into a hue of -999..999 is 280, while typing it held 999 (279). An
    // overflowing number gives the end of the range on its side. The resulting value.
    float SetString(const INumAssociate* sender, const std::string& text);
    void Reset(const INumAssociate* sender);
    // One step up or down (the step of the value's half when centred; ten with shift).
    void Increment(const INumAssociate* sender, bool shift);
    void Decrement(const INumAssociate* sender, bool shift);
    // Range and value at once; false, nothing changed, when min > max.
    bool SetValues(const INumAssociate* sender, float value, float min, float max);
    // The wrap range (kept within the value range) and switch; false when min > max.
    bool SetWraps(const INumAssociate* sender, bool wrap, float min, float max);

    float Value() const { return FValue; }
    void setValue(float v) { SetNumber(nullptr, v); }
    float ValueMin() const { return FValueMin; }
    float ValueMax() const { return FValueMax; }
    float ValueDefault() const { return FValueDefault; }
    float Amount() const { return FAmount; }
    bool UseCenter() const { return FUseCenter; }
    float ValueCenter() const { return FValueCenter; }
    float AmountLow() const { return FAmountLow; }
    float AmountHigh() const { return FAmountHigh; }
    bool WrapAround() const { return FWrapAround; }
    float WrapMin() const { return FWrapMin; }
    float WrapMax() const { return FWrapMax; }
    bool IsSigned() const { return FValueMin < 0.0f; }
    bool IsValueMin() const { return FValue <= FValueMin; }
    bool IsValueMax() const { return FValue >= FValueMax; }

    void setValueMin(float v);
    void setValueMax(float v);
    void setValueDefault(float v);
    void setAmount(float v) { FAmount = v; }
    void setUseCenter(bool v) { FUseCenter = v; }
    void setValueCenter(float v);
    void setAmountLow(float v) { FAmountLow = v; }
    void setAmountHigh(float v) { FAmountHigh = v; }
    void setWrapAround(bool v);
    void setWrapMin(float v);
    void setWrapMax(float v);

    // The number held to ValueMin..ValueMax, as the setter holds it where the value does not wrap.
    float Clamp(float v) const;

    // The value as a fraction of its range (WrapMin..WrapMax while wrapping), each half of a
    // centred range taking half; not clamped. A range without width reads 0.
    float Position() const;
    // Sets the value from a fraction through SetNumber (clamped or wrapped).
    void setPosition(float p);

    void setOnChange(std::function<void()> fn) { FOnChange = std::move(fn); }
    // The field whose typing is being applied, while its change is handled: what the handlers set
    // in turn leaves that field's text as the person typed it. Null otherwise.
    const INumAssociate* Typing() const { return FTyping; }
    const std::vector<INumAssociate*>& Associates() const { return FAssociates; }

private:
    void DoChange()
    {
        if (FOnChange) FOnChange();
    }

    std::vector<INumAssociate*> FAssociates;
    float FValueMin = 0.0f;
    float FValueMax = 255.0f;
    float FValueDefault = 0.0f;
    float FValue = 0.0f;
    float FAmount = 1.0f;
    bool FUseCenter = false;
    float FValueCenter = 0.0f;
    float FAmountLow = 1.0f;
    float FAmountHigh = 1.0f;
    bool FWrapAround = false;
    float FWrapMin = 0.0f;
    float FWrapMax = 255.0f;
    std::function<void()> FOnChange;
    const INumAssociate* FTyping = nullptr;
};

// The number brought into wrapMin..wrapMax by whole turns of its width: the remainder of the
// division toward zero, moved by one turn where it lies outside. Both ends are kept (180 in
// -180..180 stays 180), so a slider at its right end keeps the range's upper end. A range without
// width, or a number that is not finite, gives wrapMin.
float WrapToRange(float num, float wrapMin, float wrapMax);

// The value formatted as the controls show it: a printf pattern with one floating-point argument
// ("%1.0f"), with DecimalSeparator() for its decimal point whatever the C library's locale is. A
// value halfway between two shown ones goes to the one away from zero, as the fields round what
// they use (1000.5 px shows 1001, the width the picture gets), never to the even one; a negative
// value shown as zero has no sign.
std::string FormatNumber(const std::string& pattern, float value);
