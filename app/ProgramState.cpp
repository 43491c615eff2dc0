// The program-wide state and the buffer window's placement.
#include "app/ProgramState.h"

#include "app/ChipWindow.h"
#include "config/Config.h"
#include "buffer/DumpFile.h"
#include "kit/ColourTable.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"
#include "link/LinkContext.h"
#include "windows/ListingWindow.h"

#include <algorithm>

// Keeps the state that commands share and places the buffer window from the desktop's bounds and
// the screen height. The window references do not own their windows: setters store them unchecked,
// and each getter first asks the desktop whether the window is still there. The state and the link
// are built on first use and last until the program exits.
bool ConfigCreated = false;
int16_t ReadWriteChoice = 0;

namespace {

constexpr int TallScreenLargestY = 479;
constexpr int TallBufferHeight = 350;
constexpr int ShortBufferHeight = 270;

// Whether the desktop still holds the window (it may have closed it meanwhile).
bool OnDesktop(const Window* window)
{
    return window && TheDesktop && TheDesktop->IndexOfWindow(window) >= 0;
}

} // namespace

uint8_t MouseDivisorFor(bool mouseFaster)
{
    return mouseFaster ? 4 : 8;
}

Rect BufferWindowBoundsIn(const Rect& desktop, int largestY)
{
    Rect r = desktop;
    // With a desktop of (0, 20)-(640, 460) and largestY 479, the top becomes 460 - 350 = 110, the
    // shrink gives (1, 111)-(639, 459), and the last step lowers the bottom to 439.
    r.AY = r.BY - (largestY == TallScreenLargestY ? TallBufferHeight : ShortBufferHeight);
    if (r.AY < 1)
        r.AY = 1;
    r.Grow(-1, -1);
    r.BY -= desktop.AY;
    return r;
}

ListingWindow* ProgramState::BufferWindow() const
{
    // Clearing the member, not just returning null, keeps a later window at the same address from
    // passing for the lost one.
    if (!OnDesktop(bufferWindow_))
        bufferWindow_ = nullptr;
    return bufferWindow_;
}

void ProgramState::SetBufferWindow(ListingWindow* window)
{
    bufferWindow_ = window;
}

Window* ProgramState::ProcessorWindow() const
{
    if (!OnDesktop(processorWindow_))
        processorWindow_ = nullptr;
    return processorWindow_;
}

void ProgramState::SetProcessorWindow(Window* window)
{
    processorWindow_ = window;
}

std::unique_ptr<Window> ProgramState::CreateProcessorWindow(const std::string& processorName)
{
    return MakeProcessorWindow(processorName);
}

Rect ProgramState::BufferWindowBounds() const
{
    if (!TheDesktop)
        return Rect();
    return BufferWindowBoundsIn(TheDesktop->Bounds, ScreenRect.BY);
}

void ProgramState::SetMenuOnAlt(bool on)
{
    if (MenuOnAltSwitch)
        MenuOnAltSwitch(on);
}

ProgramState& TheProgramState()
{
    static ProgramState state;
    return state;
}

LinkContext& ProgramLink()
{
    static LinkContext link(TheBuffer());
    link.Port = Config.ComPort;
    return link;
}

ListingWindow* CreateBufferWindow(const std::string& title)
{
    ProgramState& state = TheProgramState();
    if (!TheDesktop)
        return nullptr;
    auto window = std::make_unique<ListingWindow>(state.BufferWindowBounds(), title, BufferDumpName);
    window->Colours = &WindowColours;
    // The move gives up ownership, so only the returned pointer is used from here; after a refusal
    // the previously remembered window stays recorded.
    ListingWindow* const inserted = TheDesktop->InsertWindow(std::move(window));
    if (inserted)
        state.SetBufferWindow(inserted);
    return inserted;
}
