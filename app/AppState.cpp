// The application's state, its windows and the showing of the buffer.
#include "app/AppState.h"

#include "app/ChipWindow.h"
#include "buffer/DumpFile.h"
#include "config/Config.h"
#include "kit/ColourTable.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"
#include "link/PortDevice.h"
#include "services/MessageBox.h"
#include "services/Resources.h"
#include "windows/ListingWindow.h"

namespace {

constexpr int TallScreenLargestY = 479;
constexpr int TallBufferHeight = 350;
constexpr int ShortBufferHeight = 270;

constexpr uint8_t MouseFastDivisor = 4;
constexpr uint8_t MouseNormalDivisor = 8;

// Whether the desktop still holds the window (it may have closed it meanwhile).
bool OnDesktop(const Window* window)
{
    return window && TheDesktop && TheDesktop->IndexOfWindow(window) >= 0;
}

} // namespace

Rect BufferWindowBoundsIn(const Rect& desktop, int largestY)
{
    Rect r = desktop;
    r.AY = r.BY - (largestY == TallScreenLargestY ? TallBufferHeight : ShortBufferHeight);
    if (r.AY < 1)
        r.AY = 1;
    r.Grow(-1, -1);
    r.BY -= desktop.AY;
    return r;
}

uint8_t MouseDivisorFor(bool mouseFaster)
{
    return mouseFaster ? MouseFastDivisor : MouseNormalDivisor;
}

AppState::AppState() : link_(TheBuffer()) {}

// --- the windows ------------------------------------------------------------------------

ListingWindow* AppState::BufferWindow() const
{
    if (!OnDesktop(bufferWindow_))
        bufferWindow_ = nullptr;
    return bufferWindow_;
}

Window* AppState::ProcessorWindow() const
{
    if (!OnDesktop(processorWindow_))
        processorWindow_ = nullptr;
    return processorWindow_;
}

void AppState::ShowProcessorWindow(const std::string& processorName)
{
    if (!TheDesktop)
        return;
    TheDesktop->CloseWindowByTitle(GetString(StrProcessorWindowTitle));
    // Refused when a window of that title stayed: it has been raised.
    processorWindow_ = TheDesktop->InsertWindow(MakeProcessorWindow(processorName));
    if (ListingWindow* buffer = BufferWindow())
        TheDesktop->BringToFrontByTitle(buffer->Title);
}

void AppState::CloseBufferWindow()
{
    if (TheDesktop)
        TheDesktop->RemoveWindow(BufferWindow()); // handed back and disposed of here
    bufferWindow_ = nullptr;
}

void AppState::ForgetWindows()
{
    bufferWindow_ = nullptr;
    processorWindow_ = nullptr;
}

Rect AppState::BufferWindowBounds() const
{
    if (!TheDesktop)
        return Rect();
    return BufferWindowBoundsIn(TheDesktop->Bounds, ScreenRect.BY);
}

// --- showing the buffer -------------------------------------------------------------------

bool AppState::WriteBufferDump(const BufferImage& previous)
{
    if (WriteDump(TheBuffer().data(), BufferDumpName, BufferSize, User()))
        return true;
    TheBuffer() = previous;
    MessageBox(BufferDumpFailedText, MfErrorOK);
    return false;
}

void AppState::ShowBufferWindow(const std::string& title)
{
    ListingWindow* window = BufferWindow();
    if (!window) {
        OpenBufferWindow(title);
        return;
    }
    // Raised first, so that its repaint covers nothing that lies above it (see the
    // header).
    if (TheDesktop)
        TheDesktop->BringWindowToFront(window);
    window->Reload(BufferDumpName, title);
}

bool AppState::ShowBuffer(const std::string& title, const BufferImage& previous)
{
    if (!WriteBufferDump(previous))
        return false;
    ShowBufferWindow(title);
    return true;
}

void AppState::OpenBufferWindow(const std::string& title)
{
    if (!TheDesktop)
        return;
    auto window = std::make_unique<ListingWindow>(BufferWindowBounds(), title, BufferDumpName);
    window->Colours = &WindowColours;
    // Refused when a window of that title is there: it has been raised instead.
    if (ListingWindow* opened = TheDesktop->InsertWindow(std::move(window)))
        bufferWindow_ = opened;
}

// --- the programmer and the settings -------------------------------------------------------

void AppState::ChoosePort(int port)
{
    Config.ComPort = static_cast<uint8_t>(port);
    link_.Line.SetPortName(PortDevice::ComPortName(port));
}

void AppState::SetMenuOnAlt(bool on)
{
    if (MenuOnAltSwitch)
        MenuOnAltSwitch(on);
}

void AppState::SetMouseFaster(bool faster)
{
    MouseDivisor = MouseDivisorFor(faster);
}

AppState& TheAppState()
{
    static AppState state;
    return state;
}
