// The processor window and its drawing as a chip.
#include "app/ChipWindow.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "kit/ScaledText.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"
#include "services/Resources.h"

#include <algorithm>

namespace {

constexpr int LabelX = 20;
constexpr int LabelY = 11;
constexpr int LabelScale = 2;

// The chip's print: the name in double-size letters. The text keeps its leading
// spaces (the room the notch takes in the window's text), but the name is centred
// on the body right of the notch, so that even the longest type name stays on it.
class ChipLabel : public ScaledText {
public:
    ChipLabel(const Rect& bounds, const std::string& text) : ScaledText(bounds, text, LabelScale, LabelScale) {}

    void Draw() override
    {
        const size_t first = Text.find_first_not_of(' ');
        if (first == std::string::npos)
            return;
        const std::string name = Text.substr(first);
        const int width = CharWidth * LabelScale * static_cast<int>(name.size());
        const int x = Bounds.AX + std::max(0, (Bounds.Width() - width) / 2);
        PointerGuard guard;
        DrawScaledText(x, Bounds.AY, LabelScale, LabelScale, name, TextColour());
    }
};

} // namespace

ChipWindow::ChipWindow(const Rect& bounds, const std::string& title, const std::string& text)
    : Window(bounds, title.substr(0, MaxTitle))
{
    Flags = Movable;
    Options &= static_cast<uint16_t>(~(Selectable | Tileable));
    const int height = LineHeight * LabelScale + 2;
    Label = &Add<ChipLabel>(Rect(LabelX, LabelY, bounds.Width() - 10, LabelY + height), text);
}

void ChipWindow::HandleEvent(Event&) {}

bool ChipWindow::IsSelected() const
{
    return false;
}

void ChipWindow::Show()
{
    Bounds.AY -= BodyLift;
    showing_ = true;
    Window::Show();
    showing_ = false;
    Bounds.AY += BodyLift;
}

void ChipWindow::Draw()
{
    PointerGuard guard;
    Graphics& g = Gfx();
    Rect own = Bounds;
    if (showing_)
        own.AY += BodyLift;
    const Point a = own.A();
    const Point b = own.B();

    // The body: the window as a plain window draws itself, lifted.
    g.SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
    DrawFrameIn(own.Moved(0, -BodyLift));

    // The notch at the left end: a light and a dark edge with a half circle between.
    const GraphicsStateGuard paint;
    g.SetColor(GetColor(ColourRole::LightEdge));
    g.Line(a.X, a.Y + 31, a.X + 5, a.Y + 31);
    g.SetColor(GetColor(ColourRole::DarkEdge));
    g.Line(a.X, a.Y + 22, a.X + 5, a.Y + 22);
    g.Arc(a.X + 5, a.Y + 27, 270, 450, 4);

    // The pins along both long sides, each with a highlight beside it: the lower
    // row stands out below the body, the upper row inside the window's bounds. The
    // strip the body is lifted into holds nothing else, so no pin shows above a
    // window that covers the desktop, over the menu bar's row.
    const int upper = a.Y + 3;
    const int lower = b.Y - 2;
    g.SetColor(GetColor(ColourRole::SelectedText));
    {
        const GraphicsStateGuard thick(GraphicsStateGuard::Thick);
        for (int i = 0; i < PinCount; ++i) {
            const int x = a.X + 10 + PinPitch * i;
            g.Line(x, upper, x, upper + 2);
            g.Line(x, lower, x, lower + 2);
        }
    }
    g.SetColor(GetColor(ColourRole::DarkEdge));
    for (int i = 0; i < PinCount; ++i) {
        const int x = a.X + 12 + PinPitch * i;
        g.Line(x, upper, x, upper + 2);
        g.Line(x, lower, x, lower + 2);
    }
}

std::unique_ptr<ChipWindow> MakeProcessorWindow(const std::string& processorName)
{
    return std::make_unique<ChipWindow>(ChipWindow::DefaultBounds, GetString(StrProcessorWindowTitle),
                                        "     " + processorName);
}
