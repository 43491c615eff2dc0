// A vertical scroll bar: a position within a longer content, kept as a fraction from
// 0 (bottom) to 1 (top) of a real-valued range Min..Max, shown as a 10-pixel thumb
// that the mouse drags and the Up and Down keys move. The owner reads the value
// after an event (GetValue) and sets it when its content moves (SetValue).
//
// Thumb placement: track length T = (BY - AY) - 2 * Margin; offset(f) = T * f rounded,
// plus Margin; the thumb of fraction f is (AX, BY - offset(f) - 5)-(BX, BY - offset(f) + 5).
#pragma once

#include "kit/View.h"

#include <cstdint>
#include <optional>

class ScrollBar : public View {
public:
    // BarOptions.
    static constexpr uint16_t ArrowKeys = 0x0001; // Up and Down move the thumb
    static constexpr uint16_t NoThumb = 0x0002;   // no thumb is painted
    // DrawMask: the thumb only (face and bevel skipped).
    static constexpr uint16_t DmThumb = 0x10;
    static constexpr int ThumbHalf = 5;

    // Starts in the middle (fraction 0.5).
    ScrollBar(const Rect& bounds, double min, double max);

    // --- virtual operations added by ScrollBar --------------------------------------------
    // Pos := (v - Min) / (Max - Min) clamped to 0..1; the old fraction goes to OldPos.
    // (With Min = Max every value is at the bottom.)
    virtual void SetValue(double v);
    // SetValue, and the thumb repainted when it moved and the bar has an owner.
    virtual void SetValueAndShow(double v);
    // v := (Max - Min) * Pos + Min when Min < Max; otherwise v is left as it is.
    virtual void GetValue(double& v) const;

    // --- overrides ------------------------------------------------------------------------
    void Draw() override;
    void HandleEvent(Event& event) override;

    // --- geometry -----------------------------------------------------------------------
    int TrackLength() const; // T
    int ThumbOffset(double fraction) const;
    Rect ThumbRect(double fraction) const; // corners inclusive, as painted

    // --- fields -----------------------------------------------------------------------
    double Min;
    double Max;
    double OldPos = 0.5; // fraction before the last change
    double Pos = 0.5;    // current fraction, 0 to 1
    int Margin = 5;      // pixels kept free at each end of the track
    uint16_t BarOptions = ArrowKeys;

private:
    void DragThumb(Event& event);
    void StepKey(Event& event, bool up);
    void MoveThumb(double fraction);

    // The fraction of the thumb on the screen, so that the next paint erases that one
    // even when the value changed twice in between.
    std::optional<double> Painted;
};
