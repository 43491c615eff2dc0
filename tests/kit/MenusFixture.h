// Test support for menus, the status line, scroll bars and lists: the kit fixture
// (headless graphics, kit font, virtual clock, scripted root group) with a menu tree
// shaped like the program's, the application's menu loop, and small helpers to read
// what was posted and to compare screen areas.
#pragma once

#include "tests/kit/KitFixture.h"
#include "tests/support/Own.h"

#include "kit/MenuBar.h"
#include "kit/MenuBox.h"
#include "platform/display/EventDriver.h"

#include <ostream>
#include <string>
#include <vector>

// Commands of the tree below.
inline constexpr uint16_t CmInformation = 1001;
inline constexpr uint16_t CmOpenBinary = 1002;
inline constexpr uint16_t CmOpenHex = 1003;
inline constexpr uint16_t CmSaveBinary = 1004;
inline constexpr uint16_t CmSaveHex = 1005;
inline constexpr uint16_t CmFillBuffer = 1015;
inline constexpr uint16_t CmShowBuffer = 1016;
inline constexpr uint16_t CmEditBuffer = 1017;
inline constexpr uint16_t CmProcessorType = 1010;
inline constexpr uint16_t CmReadWrite = 1012;

inline uint16_t AltKey(char letter)
{
    return EventDriver::AltCode(letter);
}

class MenusTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        PaintPattern(); // any pixel put back in the wrong place shows
    }

    // The program's menu bar at (3, 3)-(470, 19), inserted into the root:
    //   File: Open > (Binary, Hexadecimal), Save > (Binary, Hexadecimal), separator,
    //         Information, DOS shell, Exit
    //   Buffer: Fill, Show, Edit     Processor: Type, Read & Write
    void BuildAppMenus()
    {
        OpenBox = new MenuBox(Rect(0, 0, 0, 0));
        OpenBox->AddItem("~B~inary", CmOpenBinary, nullptr);
        OpenBox->AddItem("~H~exadecimal", CmOpenHex, nullptr);
        SaveBox = new MenuBox(Rect(0, 0, 0, 0));
        SaveBox->AddItem("~B~inary", CmSaveBinary, nullptr);
        SaveBox->AddItem("~H~exadecimal", CmSaveHex, nullptr);
        FileBox = new MenuBox(Rect(0, 0, 0, 0));
        FileBox->AddItem("~O~pen      ", 0, std::unique_ptr<MenuBox>(OpenBox)); // the menu owns it
        FileBox->AddItem("~S~ave   ", 0, std::unique_ptr<MenuBox>(SaveBox));    // the menu owns it
        FileBox->AddSeparator();
        FileBox->AddItem("~I~nformation", CmInformation, nullptr);
        FileBox->AddItem("~D~OS shell", CmDosShell, nullptr);
        FileBox->AddItem("E~x~it ", CmQuit, nullptr);
        BufferBox = new MenuBox(Rect(0, 0, 0, 0));
        BufferBox->AddItem("~F~ill    ", CmFillBuffer, nullptr);
        BufferBox->AddItem("~S~how     ", CmShowBuffer, nullptr);
        BufferBox->AddItem("~E~dit   ", CmEditBuffer, nullptr);
        ProcessorBox = new MenuBox(Rect(0, 0, 0, 0));
        ProcessorBox->AddItem("~T~ype ", CmProcessorType, nullptr);
        ProcessorBox->AddItem("~R~ead & Write", CmReadWrite, nullptr);
        Bar = new MenuBar(Rect(3, 3, 470, 19));
        Bar->AddItem(" ~F~ile ", 0, std::unique_ptr<MenuBox>(FileBox));           // the menu owns it
        Bar->AddItem(" ~B~uffer", 0, std::unique_ptr<MenuBox>(BufferBox));        // the menu owns it
        Bar->AddItem(" ~P~rocessor ", 0, std::unique_ptr<MenuBox>(ProcessorBox)); // the menu owns it
        Root.Insert(Own(Bar));
        Bar->DrawParts(View::DmAll);
    }

    // The application's main loop with its menu mode: the routing first; while the
    // bar is active afterwards, every event goes to the bar alone until it leaves
    // menu mode (or Alt-X arrives); then CloseMenuBar. Ends when the script is used up.
    void RunApp()
    {
        Root.EndState = 0;
        do {
            Event event;
            Root.GetEvent(event);
            Root.HandleEvent(event);
            if (Bar && Bar->Active)
                RunMenuMode();
        } while (Root.EndState == 0);
    }

    void RunMenuMode()
    {
        View* saved = Root.Current;
        Root.Current = Bar;
        ++MenuModes;
        for (;;) {
            Event event;
            Root.GetEvent(event);
            if (Root.EndState != 0)
                break; // the script is used up
            if (event.IsKey(KbAltX))
                break;
            Bar->HandleEvent(event);
            if (!Bar->Active)
                break;
        }
        CloseMenuBar(Bar);
        Root.Current = saved;
    }

    std::vector<uint16_t> PostedCommands() const
    {
        std::vector<uint16_t> commands;
        for (const Event& e : Root.Posted)
            if (e.What == EvCommand)
                commands.push_back(e.Command);
        return commands;
    }

    // Records a value when the script gets to this point (all input before it used).
    template <class F>
    void Record(F f)
    {
        Root.Step(f);
    }

    // True when every pixel of `area` (corners inclusive) equals the snapshot.
    static bool AreaUnchanged(const std::vector<uint8_t>& before, const Rect& area)
    {
        const Framebuffer& fb = Gfx().Screen();
        for (int y = area.AY; y <= area.BY; ++y)
            for (int x = area.AX; x <= area.BX; ++x)
                if (fb.Pixels[static_cast<size_t>(y) * fb.Width + x] != before[static_cast<size_t>(y) * fb.Width + x])
                    return false;
        return true;
    }

    // Pixels of `area` in `colour`.
    static int CountColour(const Rect& area, int colour)
    {
        int n = 0;
        for (int y = area.AY; y <= area.BY; ++y)
            for (int x = area.AX; x <= area.BX; ++x)
                n += Pixel(x, y) == colour;
        return n;
    }

    MenuBar* Bar = nullptr; // owned by the root
    MenuBox* FileBox = nullptr;
    MenuBox* OpenBox = nullptr;
    MenuBox* SaveBox = nullptr;
    MenuBox* BufferBox = nullptr;
    MenuBox* ProcessorBox = nullptr;
    int MenuModes = 0; // times the loop entered menu mode
};
