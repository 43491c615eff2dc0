// Toolbar buttons with pictures.
#include "services/IconButton.h"

#include "kit/ColourTable.h"
#include "kit/Desktop.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "platform/display/Graphics.h"
#include "services/Resources.h"

namespace {

// The picture of the colour scheme in use; before one is chosen, the colour one.
std::span<const uint8_t> SchemeImage(const IconImages* icon)
{
    if (!icon)
        return {};
    return icon->Image(ColourScheme <= SchemeColour ? ColourScheme : SchemeColour);
}

} // namespace

IconButton::IconButton(const Rect& bounds, const std::string& name, uint16_t command)
    : Button(bounds, name, command), Icon(GetResourceAs<IconImages>("ic" + name))
{
    Caption = name;
    Hot = 0; // icon buttons never take letters
    Options &= static_cast<uint16_t>(~Selectable);
    Colours = &IconButtonColours;
}

IconButton::~IconButton() = default;

bool IconButton::IsCovered() const
{
    return TheDesktop && TheDesktop->IsAreaCovered(Bounds);
}

void IconButton::HandleEvent(Event& event)
{
    if (IsCovered())
        return;
    Button::HandleEvent(event);
}

void IconButton::Draw()
{
    if (IsCovered())
        return;
    Button::Draw();
}

// Command enabling changes the state of covered buttons too: only the paint waits
// until the button is uncovered. The window that covered it puts back the pixels it
// saved, from before the change: RepaintIfUncovered paints the button then.
void IconButton::SetState(uint16_t flags, bool enable)
{
    View::SetState(flags, enable);
    if (!HasState(Shown) || !Owner)
        return;
    if (IsCovered()) {
        PaintPending = true;
        return;
    }
    PaintPending = false;
    DrawParts(DmAll);
}

void IconButton::RepaintIfUncovered()
{
    if (!PaintPending || !HasState(Shown) || !Owner || IsCovered())
        return;
    PaintPending = false;
    DrawParts(DmAll);
}

void IconButton::DrawState(bool pressed)
{
    PointerGuard guard;
    const std::span<const uint8_t> image = SchemeImage(Icon.get());
    if (HasState(Disabled) || image.empty()) {
        Gfx().SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
        Gfx().Bar(Bounds.AX, Bounds.AY, Bounds.BX, Bounds.BY);
    } else {
        const int d = pressed ? 1 : 0;
        Gfx().PutImage(Bounds.AX + d, Bounds.AY + d, image, Bgi::CopyPut);
    }
    DrawBevel(*this, Bounds.Grown(1, 1), !pressed);
}
