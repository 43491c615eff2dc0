// A short session on the desktop: three overlapping windows, a move by mouse, a zoom,
// tiling and cascading, with a screenshot after each step (kit-scenario-*.png) for a
// human to look at, and the pixel checks that a restack must keep.
#include "tests/kit/KitFixture.h"

#include "kit/Desktop.h"
#include "kit/Window.h"

#include <string>
#include <vector>

namespace {

// A line of text in a window's client area, in the window's colours.
class TextLine : public View {
public:
    TextLine(const Rect& bounds, std::string text) : View(bounds), Text(std::move(text)) { GrowMode = GrowRight; }
    void Draw() override
    {
        if (!Owner || !(DrawMask & DmBody))
            return;
        PointerGuard guard;
        Gfx().SetFillStyle(Bgi::SolidFill, Owner->GetColor(1));
        Gfx().Bar(Bounds.AX, Bounds.AY, Bounds.BX, Bounds.BY);
        DrawText(Bounds.AX, Bounds.AY, Text, Owner->GetColor(2));
    }
    std::string Text;
};

// The application's picture behind the desktop: a frame and the background bar.
void PaintApplicationBackground()
{
    Graphics& g = Gfx();
    g.ClearDevice();
    g.SetColor(15);
    g.Rectangle(1, 1, g.GetMaxX() - 1, g.GetMaxY() - 1);
    g.SetFillStyle(Bgi::SolidFill, GraphicsAppColours[1]);
    g.Bar(2, 2, g.GetMaxX() - 2, g.GetMaxY() - 2);
}

// Writes a part of the screen enlarged, for looking at single pixels.
void ShotEnlarged(const std::string& name, const Rect& area, int scale)
{
    Framebuffer out;
    out.Resize(area.Width() * scale, area.Height() * scale);
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
            out.Pixels[static_cast<size_t>(y) * out.Width + x] = Gfx().Screen().At(area.AX + x / scale, area.AY + y / scale);
    WritePng(out, "kit-" + name + ".png");
}

class ScenarioTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        Desk = new Desktop();
        Root.Insert(Desk);
        Desk->SetBounds(Rect(1, 21, 638, 458));
        PaintApplicationBackground();
        Background = ScreenPixels();
    }
    void TearDown() override
    {
        delete Desk;
        KitTest::TearDown();
    }

    Window* Open(const Rect& bounds, const std::string& title, const std::vector<std::string>& lines)
    {
        auto* w = new Window(bounds, title);
        int y = 24;
        for (const std::string& line : lines) {
            w->Insert(new TextLine(Rect(8, y, bounds.Width() - 8, y + LineHeight), line));
            y += LineHeight;
        }
        EXPECT_TRUE(Desk->InsertWindow(w));
        return w;
    }

    Desktop* Desk = nullptr;
    std::vector<uint8_t> Background;
};

} // namespace

TEST_F(ScenarioTest, ThreeWindowsMovedZoomedTiledAndCascaded)
{
    Window* buffer = Open(Rect(20, 20, 380, 260), "B U F F E R",
                          {"0000: FF FF FF FF FF FF FF FF-FF FF", "0010: 02 00 30 E4 F5 90 75 81", "0020: 80 FE"});
    Window* processor = Open(Rect(200, 120, 520, 330), "P R O C E S S O R", {"Type : AT89C2051", "Voltage: 5 V"});
    Window* notes = Open(Rect(120, 220, 460, 420), "Notes", {"Three windows overlap here.", "Drag, zoom, tile."});
    Shot("scenario-1-three");

    // Raise the buffer window by a click on its uncovered corner.
    Root.Click(buffer->Bounds.AX + 20, buffer->Bounds.AY + 40);
    Root.Run();
    ASSERT_EQ(Desk->TopWindow(), buffer);
    Shot("scenario-2-raised");

    // Drag it by the title to the right.
    const Point grab{buffer->Bounds.AX + 100, buffer->Bounds.AY + 8};
    Root.Press(grab.X, grab.Y);
    Root.MoveMouse(grab.X + 100, grab.Y + 30);
    Root.MoveMouse(grab.X + 230, grab.Y + 60);
    Root.Release(grab.X + 230, grab.Y + 60);
    Root.Run();
    EXPECT_EQ(buffer->Bounds.A(), (Point{21 + 230, 41 + 60}));
    Shot("scenario-3-moved");

    // Zoom it with F5, then back.
    Root.Key(KbF5);
    Root.Run();
    EXPECT_EQ(buffer->Bounds, Desk->Bounds.Grown(-1, -1));
    Shot("scenario-4-zoomed");
    ShotEnlarged("scenario-4-zoomed-icons", Rect(buffer->Bounds.BX - 40, buffer->Bounds.AY - 2, buffer->Bounds.BX + 2, buffer->Bounds.AY + 18), 10);
    Root.Key(KbF5);
    Root.Run();
    EXPECT_EQ(buffer->SizeState, Group::SizeNormal);

    Root.Post(Event::ForCommand(CmCascade));
    Root.Run();
    Shot("scenario-5-cascaded");
    // Bottom up after the raise: processor, notes, buffer.
    EXPECT_EQ(processor->Bounds.A(), (Point{1 + 3, 21 + 1}));
    EXPECT_EQ(notes->Bounds.A(), (Point{1 + 3 + 5, 21 + 1 + 16}));
    EXPECT_EQ(buffer->Bounds.A(), (Point{1 + 3 + 10, 21 + 1 + 32}));

    Root.Post(Event::ForCommand(CmTile));
    Root.Run();
    Shot("scenario-6-tiled");
    // Tiles do not overlap: every window's inside shows its own background.
    for (Window* w : Desk->Windows)
        EXPECT_EQ(Pixel(w->Bounds.BX - 20, w->Bounds.BY - 20), w->GetColor(1)) << w->Title;
    ShotEnlarged("scenario-6-tiled-corner", Rect(processor->Bounds.BX - 24, processor->Bounds.BY - 20, processor->Bounds.BX + 4, processor->Bounds.BY + 8), 10);

    ColourScheme = SchemeMonochrome;
    Desk->Redraw();
    Shot("scenario-7-mono");

    Desk->CloseAll();
    EXPECT_EQ(ScreenPixels(), Background) << "closing every window gives back the desktop picture";
}
