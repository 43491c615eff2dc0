// A short session on the desktop: three overlapping windows, a move by mouse, a zoom,
// tiling and cascading, with a screenshot after each step (kit-scenario-*.png) for a
// human to look at, and the pixel checks that a restack must keep. The same session
// runs in a real window in tests/xvfb.
#include "tests/kit/DesktopScenario.h"

#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Writes a part of the screen enlarged, for looking at single pixels.
void ShotEnlarged(const std::string& name, const Rect& area, int scale)
{
    Framebuffer out;
    out.Resize(area.Width() * scale, area.Height() * scale);
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
            out.Pixels[static_cast<size_t>(y) * out.Width + x] =
                Gfx().Screen().At(area.AX + x / scale, area.AY + y / scale);
    WritePng(out, "kit-" + name + ".png");
}

class ScenarioTest : public KitTest {};

} // namespace

TEST_F(ScenarioTest, ThreeWindowsMovedZoomedTiledAndCascaded)
{
    InjectedInput input(Root);
    DesktopScenario scenario(Root, input);
    Desktop* desk = scenario.Desk;
    std::vector<uint8_t> background;
    std::vector<std::string> reached;

    scenario.Run([&](const std::string& name) {
        reached.push_back(name);
        Window* buffer = scenario.Buffer;
        Window* processor = scenario.Processor;
        Window* notes = scenario.Notes;
        Shot("scenario-" + name);
        if (name == "0-background") {
            background = ScreenPixels();
        } else if (name == "1-three") {
            EXPECT_EQ(desk->TopWindow(), notes);
        } else if (name == "2-raised") {
            EXPECT_EQ(desk->TopWindow(), buffer);
        } else if (name == "3-moved") {
            EXPECT_EQ(buffer->Bounds.A(), (Point{21 + DesktopScenario::DragX, 41 + DesktopScenario::DragY}));
            EXPECT_EQ(buffer->SizeState, Group::SizeNormal);
        } else if (name == "4-zoomed") {
            EXPECT_EQ(buffer->Bounds, desk->Bounds.Grown(-1, -1));
            ShotEnlarged(
                "scenario-4-zoomed-icons",
                Rect(buffer->Bounds.BX - 40, buffer->Bounds.AY - 2, buffer->Bounds.BX + 2, buffer->Bounds.AY + 18), 10);
        } else if (name == "5-cascaded") {
            EXPECT_EQ(buffer->SizeState, Group::SizeNormal) << "F5 gave the normal size back";
            // Bottom up after the raise: processor, notes, buffer.
            EXPECT_EQ(processor->Bounds.A(), (Point{1 + 3, 21 + 1}));
            EXPECT_EQ(notes->Bounds.A(), (Point{1 + 3 + 5, 21 + 1 + 16}));
            EXPECT_EQ(buffer->Bounds.A(), (Point{1 + 3 + 10, 21 + 1 + 32}));
        } else if (name == "6-tiled") {
            // Tiles do not overlap: every window's inside shows its own background.
            for (const auto& w : desk->Windows)
                EXPECT_EQ(Pixel(w->Bounds.BX - 20, w->Bounds.BY - 20), w->GetColor(1)) << w->Title;
            ShotEnlarged("scenario-6-tiled-corner",
                         Rect(processor->Bounds.BX - 24, processor->Bounds.BY - 20, processor->Bounds.BX + 4,
                              processor->Bounds.BY + 8),
                         10);
            // The same stack in the monochrome scheme: the top window's title gets
            // the angle quotes.
            ColourScheme = SchemeMonochrome;
            desk->Redraw();
            Shot("scenario-6-tiled-mono");
        } else if (name == "7-closed") {
            EXPECT_EQ(desk->WindowCount(), 0);
            EXPECT_EQ(ScreenPixels(), background) << "closing every window gives back the desktop picture";
        }
    });
    EXPECT_EQ(reached, DesktopScenario::Checkpoints);
    delete desk;
}

} // namespace VEL52_UNIT
} // namespace
