// The status line: hint updates by help context and the repaint of the changed tail.
#include "kit/StatusLine.h"

#include "kit/ColourTable.h"
#include "kit/Commands.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "kit/Group.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"

#include <algorithm>

StatusLine::StatusLine(const Rect& bounds) : View(bounds)
{
    State |= Raised;
    Options &= ~Selectable;
    Colours = &StatusLineColours;
}

void StatusLine::Update()
{
    int32_t context = 0;
    if (::TopView)
        context = ::TopView->GetHelpCtx();
    else if (Owner)
        context = Owner->GetHelpCtx();
    if (context == LastCtx)
        return;
    OldText = Text;
    LastCtx = context;
    Text = Hint(static_cast<uint16_t>(context)).substr(0, MaxText);
    DrawParts(DmText);
}

std::string StatusLine::Hint(uint16_t)
{
    return {};
}

void StatusLine::Forget()
{
    LastCtx = NoContext;
    DrawMask = DmAll;
}

size_t StatusLine::FirstChange() const
{
    const size_t shorter = std::min(Text.size(), OldText.size());
    size_t i = 0;
    while (i < shorter && Text[i] == OldText[i])
        ++i;
    return i + 1;
}

void StatusLine::Draw()
{
    if (Bounds.IsEmpty())
        return; // not placed yet
    PointerGuard guard;
    // No bevel: the line gets the menu bar's flat frame instead.
    const uint16_t mask = DrawMask;
    DrawFlatFrame(*this);
    // After the background was painted over, the whole text must come back.
    if (mask & DmBody)
        DrawTextFrom(1);
    else if (mask & DmText)
        DrawTextFrom(FirstChange());
}

// Fills from character `first` to the end of the old text and draws the new text from
// there, both kept inside the line.
void StatusLine::DrawTextFrom(size_t first)
{
    Graphics& g = Gfx();
    const int x = Bounds.AX + CharWidth * static_cast<int>(first) + 10;
    const int right = std::min(Bounds.AX + CharWidth * static_cast<int>(OldText.size()) + 18, Bounds.BX - 1);
    if (right >= x) {
        g.SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
        g.Bar(x, Bounds.AY + 2, right, Bounds.BY - 1);
    }
    if (first > Text.size())
        return;
    // Character k ends at AX + 17 + 8k, which must stay left of BX.
    const int fits = std::max(0, (Bounds.BX - Bounds.AX - 18) / CharWidth);
    if (static_cast<int>(first) > fits)
        return;
    const std::string tail = Text.substr(first - 1, static_cast<size_t>(fits) - (first - 1));
    DrawText(x, Bounds.AY + 2, tail, GetColor(ColourRole::Text));
}

void StatusLine::HandleEvent(Event& event)
{
    View::HandleEvent(event);
    if (event.What == EvMouseDown && ContainsPoint(event.Where)) {
        Event help = Event::ForCommand(CmHelp);
        PutEvent(help);
        DrawMask = 0; // nothing changed on the line
        ClearEvent(event);
    }
}
