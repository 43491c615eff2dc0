// The scroll bar: value and fraction, thumb geometry and painting, dragging, keys.
#include "kit/ScrollBar.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"

#include <algorithm>
#include <cmath>

namespace {
// Fractions stay within 0..1 whatever the arithmetic gave (NaN included).
double ClampFraction(double f)
{
    if (!(f > 0.0))
        return 0.0;
    return f > 1.0 ? 1.0 : f;
}
} // namespace

ScrollBar::ScrollBar(const Rect& bounds, double min, double max) : View(bounds), Min(min), Max(max)
{
    Colours = &ScrollBarColours;
    Options &= ~Selectable;
}

void ScrollBar::SetValue(double v)
{
    OldPos = Pos;
    // Min = Max has no fraction: the division is left out and the thumb goes down.
    Pos = Max == Min ? 0.0 : ClampFraction((v - Min) / (Max - Min));
}

void ScrollBar::SetValueAndShow(double v)
{
    SetValue(v);
    if (Owner && Pos != OldPos)
        DrawParts(DmThumb);
}

void ScrollBar::GetValue(double& v) const
{
    if (Min < Max)
        v = (Max - Min) * Pos + Min;
}

// --- geometry ----------------------------------------------------------------------------

int ScrollBar::TrackLength() const
{
    return Bounds.Height() - 2 * Margin;
}

int ScrollBar::ThumbOffset(double fraction) const
{
    return static_cast<int>(std::lround(TrackLength() * ClampFraction(fraction))) + Margin;
}

Rect ScrollBar::ThumbRect(double fraction) const
{
    const int y = Bounds.BY - ThumbOffset(fraction);
    return Rect(Bounds.AX, y - ThumbHalf, Bounds.BX, y + ThumbHalf);
}

// --- painting ----------------------------------------------------------------------------

void ScrollBar::Draw()
{
    PointerGuard guard;
    Graphics& g = Gfx();
    const GraphicsStateGuard paint;
    const int face = GetColor(HasState(Disabled) ? ColourRole::DisabledBackground : ColourRole::Background);
    g.SetFillStyle(Bgi::SolidFill, face);
    DrawFrame(*this);
    if (BarOptions & NoThumb)
        return;
    // The old thumb goes first: where it was painted, which is OldPos unless the value
    // changed more than once since.
    const Rect old = ThumbRect(Painted.value_or(OldPos));
    g.SetFillStyle(Bgi::SolidFill, face);
    g.Bar(old.AX, old.AY, old.BX, old.BY);
    const Rect thumb = ThumbRect(Pos);
    DrawBevel(*this, thumb, true);
    g.SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::DisabledText));
    g.Bar(thumb.AX + 1, thumb.AY + 1, thumb.BX - 1, thumb.BY - 1);
    Painted = Pos;
}

// --- events ----------------------------------------------------------------------------------

void ScrollBar::HandleEvent(Event& event)
{
    if (HasState(Disabled))
        return;
    View::HandleEvent(event);
    if (event.What == EvMouseDown) {
        const Rect thumb = ThumbRect(Pos);
        const Point p = event.Where;
        if (p.X >= thumb.AX && p.X <= thumb.BX && p.Y >= thumb.AY && p.Y <= thumb.BY)
            DragThumb(event);
    } else if (event.What == EvKeyDown && (BarOptions & ArrowKeys)) {
        if (event.KeyCode == KbUp)
            StepKey(event, true);
        else if (event.KeyCode == KbDown)
            StepKey(event, false);
    }
}

// The thumb follows the pointer at the distance it was grabbed; past either end of
// the track it stays at the end until the pointer comes back.
void ScrollBar::DragThumb(Event& event)
{
    const int grabY = event.Where.Y;
    const double grabPos = Pos;
    const int track = TrackLength();
    while (MouseEvent(event, EvMouseMove)) {
        if (track <= 0)
            continue;
        MoveThumb(ClampFraction(grabPos - static_cast<double>(event.Where.Y - grabY) / track));
    }
    DrawMask = DmThumb;
    ClearEvent(event);
}

void ScrollBar::MoveThumb(double fraction)
{
    if (fraction == Pos)
        return;
    OldPos = Pos;
    Pos = fraction;
    DrawParts(DmThumb);
}

// One key moves the thumb by 1 / (BY - AY) of the range, up to the margin at the end.
void ScrollBar::StepKey(Event& event, bool up)
{
    const int height = Bounds.Height();
    if (height > 0) {
        const int offset = ThumbOffset(Pos);
        if (up && offset < height - Margin) {
            OldPos = Pos;
            Pos = ClampFraction(Pos + 1.0 / height);
        } else if (!up && offset > Margin) {
            OldPos = Pos;
            Pos = ClampFraction(Pos - 1.0 / height);
        }
    }
    DrawMask = DmThumb;
    ClearEvent(event);
}
