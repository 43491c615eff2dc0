// The idle-time animation of three icons.
#include "services/AnimatedIcon.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "platform/Clock.h"
#include "platform/Utility.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "services/Resources.h"

namespace {

constexpr uint64_t MsPerDay = 86400000;

// Milliseconds until the BIOS tick count reaches mark + ticks (at least 1).
uint32_t MsUntilTicks(uint32_t mark, uint32_t ticks)
{
    const uint64_t due = MsFromTicks(static_cast<uint64_t>(mark) + ticks);
    const uint64_t now = TheClock().NowMs() % MsPerDay;
    return due > now ? static_cast<uint32_t>(due - now) : 1;
}

} // namespace

AnimatedIcon::AnimatedIcon(const Rect& bounds, const std::string& first, const std::string& second,
                           const std::string& third)
    : View(bounds)
{
    Options &= static_cast<uint16_t>(~Selectable);
    Colours = &IconButtonColours;
    const std::string names[3] = {first, second, third};
    for (int i = 0; i < 3; ++i)
        Frames[i] = GetResourceAs<IconImages>("ic" + names[i]);
    StartTicks(FrameStart);
}

AnimatedIcon::~AnimatedIcon() = default;

// Asks the event driver to wake an idle program when the next frame is due, so
// that the idle event that advances it comes.
void AnimatedIcon::ScheduleNextFrame()
{
    Events().ScheduleWake(MsUntilTicks(FrameStart, FrameTicks));
}

void AnimatedIcon::HandleEvent(Event& event)
{
    View::HandleEvent(event);
    if (event.What == EvNothing && ElapsedTicks(FrameStart) >= FrameTicks) {
        Frame = Sequence[Step];
        Step = static_cast<uint8_t>((Step + 1) % Sequence.size());
        ClearEvent(event);
        StartTicks(FrameStart);
    }
    ScheduleNextFrame();
}

void AnimatedIcon::Draw()
{
    PointerGuard guard;
    const IconImages* icon = Frames[Frame].get();
    const std::span<const uint8_t> image =
        icon ? icon->Image(ColourScheme <= SchemeColour ? ColourScheme : SchemeColour) : std::span<const uint8_t>();
    if (image.empty()) {
        // A missing picture leaves a plain face.
        Gfx().SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
        Gfx().Bar(Bounds.AX, Bounds.AY, Bounds.BX, Bounds.BY);
        return;
    }
    Gfx().PutImage(Bounds.AX, Bounds.AY, image, Bgi::CopyPut);
}
