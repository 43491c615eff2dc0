// Test support for the kit's dialog controls and windows on a desktop: the kit
// fixture (headless graphics, the kit font, virtual clock, scripted root group) with
// a desktop in the root, and a few helpers to find views and count pixels. It needs
// nothing above the kit; tests/support/ControlsFixture.h adds the resource file and
// the busy windows of the services.
#pragma once

#include "tests/kit/KitFixture.h"
#include "tests/support/Own.h"

#include "kit/Desktop.h"
#include "kit/Dialog.h"
#include "platform/display/Speaker.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

class KitDesktopTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        TheSpeaker().ClearHistory();
        TheDesktop = new Desktop();
        Root.Insert(Own(TheDesktop));
        Root.Show();
    }

    void TearDown() override
    {
        KitTest::TearDown();
        TheDesktop = nullptr; // the root destroys it with its windows
    }

    static void ShotAs(const std::string& name) { WritePng(Gfx().Screen(), "controls-" + name + ".png"); }
    // A part of the screen enlarged, for looking at pixels.
    static void ZoomShot(const std::string& name, const Rect& part, int scale = 3)
    {
        Framebuffer zoomed;
        zoomed.Resize(part.Width() * scale, part.Height() * scale);
        for (int y = 0; y < zoomed.Height; ++y)
            for (int x = 0; x < zoomed.Width; ++x)
                zoomed.Pixels[static_cast<size_t>(y) * zoomed.Width + x] =
                    Pixel(part.AX + x / scale, part.AY + y / scale);
        WritePng(zoomed, "controls-" + name + ".png");
    }

    // The children of a group from the first (the newest) to the last.
    static std::vector<View*> Children(Group& group)
    {
        std::vector<View*> views;
        group.ForEach([&](View* view) { views.push_back(view); });
        return views;
    }

    template <class T>
    static std::vector<T*> ChildrenOf(Group& group)
    {
        std::vector<T*> found;
        for (View* view : Children(group))
            if (auto* typed = dynamic_cast<T*>(view))
                found.push_back(typed);
        return found;
    }

    // Bounds of a child relative to its owner's corner.
    static Rect Relative(const View& view)
    {
        const Rect& owner = view.Owner->Bounds;
        return view.Bounds.Moved(-owner.AX, -owner.AY);
    }

    // The colours present in a rectangle (inclusive corners).
    static std::set<int> ColoursIn(int x1, int y1, int x2, int y2)
    {
        std::set<int> colours;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                colours.insert(Pixel(x, y));
        return colours;
    }

    static int CountColour(int x1, int y1, int x2, int y2, int colour)
    {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                n += Pixel(x, y) == colour;
        return n;
    }

    // The commands the views posted, in order.
    std::vector<uint16_t> PostedCommands() const
    {
        std::vector<uint16_t> commands;
        for (const Event& event : Root.Posted)
            if (event.What == EvCommand)
                commands.push_back(event.Command);
        return commands;
    }
};
