// The desktop session that the kit's headless scenario test and the real-window test
// (tests/xvfb) both run: three overlapping windows with lines of text, a click that
// raises the lowest one, a drag by its title, a zoom with F5 and back, cascading and
// tiling, and closing every window. The input goes through a ScenarioInput, which
// either injects it into the event driver or makes the X server send it; the checks
// between the steps are the caller's, at the named checkpoints.
#pragma once

#include "tests/kit/KitFixture.h"
#include "tests/support/Own.h"

#include "kit/Desktop.h"
#include "kit/Window.h"

#include <functional>
#include <string>
#include <vector>

// Where the session's input comes from. Each call adds a step to a script.
class ScenarioInput {
public:
    virtual ~ScenarioInput() = default;
    virtual void Press(int x, int y) = 0;
    virtual void MoveMouse(int x, int y) = 0;
    virtual void Release(int x, int y) = 0;
    virtual void Key(uint16_t code) = 0;
    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }
};

// Input injected into the event driver, one step at a time.
class InjectedInput final : public ScenarioInput {
public:
    explicit InjectedInput(ScriptedSession& script) : Script(script) {}
    void Press(int x, int y) override { Script.Press(x, y); }
    void MoveMouse(int x, int y) override { Script.MoveMouse(x, y); }
    void Release(int x, int y) override { Script.Release(x, y); }
    void Key(uint16_t code) override { Script.Key(code); }
    ScriptedSession& Script;
};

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
inline void PaintApplicationBackground()
{
    Graphics& g = Gfx();
    g.ClearDevice();
    g.SetColor(15);
    g.Rectangle(1, 1, g.GetMaxX() - 1, g.GetMaxY() - 1);
    g.SetFillStyle(Bgi::SolidFill, GraphicsAppColours[1]);
    g.Bar(2, 2, g.GetMaxX() - 2, g.GetMaxY() - 2);
}

class DesktopScenario {
public:
    // The checkpoints, in the order Run reaches them.
    static inline const std::vector<std::string> Checkpoints = {
        "0-background", "1-three", "2-raised", "3-moved", "4-zoomed", "5-cascaded", "6-tiled", "7-closed",
    };
    // How far the drag moves the buffer window's title.
    static constexpr int DragX = 230;
    static constexpr int DragY = 60;

    // A desktop in the application's place (between menu bar and status line) is
    // inserted into the root; the root destroys it.
    DesktopScenario(TestRoot& root, ScenarioInput& input) : Root(root), Input(input)
    {
        Desk = new Desktop();
        Root.Insert(Own(Desk));
        Desk->SetBounds(Rect(1, 21, 638, 458));
    }

    // Runs the session; after each step `checkpoint` gets the step's name (the screen
    // then shows what the name says).
    void Run(const std::function<void(const std::string&)>& checkpoint)
    {
        PaintApplicationBackground();
        checkpoint("0-background");
        Buffer = Open(Rect(20, 20, 380, 260), "B U F F E R",
                      {"0000: FF FF FF FF FF FF FF FF-FF FF", "0010: 02 00 30 E4 F5 90 75 81", "0020: 80 FE"});
        Processor = Open(Rect(200, 120, 520, 330), "P R O C E S S O R", {"Type : AT89C2051", "Voltage: 5 V"});
        Notes = Open(Rect(120, 220, 460, 420), "Notes", {"Three windows overlap here.", "Drag, zoom, tile."});
        checkpoint("1-three");

        // The buffer window is raised by a click on its uncovered corner.
        Input.Click(Buffer->Bounds.AX + 20, Buffer->Bounds.AY + 40);
        Root.Run();
        checkpoint("2-raised");

        // It is dragged by its title to the right and down.
        const Point grab{Buffer->Bounds.AX + 100, Buffer->Bounds.AY + 8};
        Input.Press(grab.X, grab.Y);
        Input.MoveMouse(grab.X + 100, grab.Y + 30);
        Input.MoveMouse(grab.X + DragX, grab.Y + DragY);
        Input.Release(grab.X + DragX, grab.Y + DragY);
        Root.Run();
        checkpoint("3-moved");

        Input.Key(KbF5);
        Root.Run();
        checkpoint("4-zoomed");
        Input.Key(KbF5);
        Root.Run();

        Root.Post(Event::ForCommand(CmCascade));
        Root.Run();
        checkpoint("5-cascaded");

        Root.Post(Event::ForCommand(CmTile));
        Root.Run();
        checkpoint("6-tiled");

        Desk->CloseAll();
        checkpoint("7-closed");
    }

    TestRoot& Root;
    ScenarioInput& Input;
    Desktop* Desk = nullptr; // owned by the root
    Window* Buffer = nullptr;
    Window* Processor = nullptr;
    Window* Notes = nullptr;

private:
    Window* Open(const Rect& bounds, const std::string& title, const std::vector<std::string>& lines)
    {
        auto* w = new Window(bounds, title);
        int y = 24;
        for (const std::string& line : lines) {
            w->Insert(Own(new TextLine(Rect(8, y, bounds.Width() - 8, y + LineHeight), line)));
            y += LineHeight;
        }
        EXPECT_TRUE(Desk->InsertWindow(Own(w)));
        return w;
    }
};
