// The application's group layer: the screen's three parts, the event source, the
// main loop and the menu loop.
#include "shell/Application.h"

#include "kit/ColourTable.h"
#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"
#include "kit/MenuBar.h"
#include "kit/StatusLine.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"

Application* TheApplication = nullptr;

namespace {

// The menu bar's place when the program gives none of its own.
const Rect DefaultMenuBarBounds(3, 3, 470, 19);

} // namespace

Application::Application() : Group(Rect(0, 0, 639, 479))
{
    TheApplication = this;
}

Application::~Application()
{
    DestroyChildren();
    if (TheApplication == this)
        TheApplication = nullptr;
}

void Application::Init()
{
    if (initialised_)
        return;
    initialised_ = true;
    Construct();
}

int Application::Run()
{
    Init();
    return static_cast<int>(Execute()) - 1;
}

// --- construction -----------------------------------------------------------------------

void Application::Construct()
{
    TheApplication = this;
    Bounds = Rect(0, 0, 639, 479);
    Colours = &ApplicationColours;
    Options |= 0x0004; // the application's own option bit (no view of the kit tests it)
    TheMenuBar = nullptr;
    TheStatusLine = nullptr;
    TheDesktop = nullptr;
    std::unique_ptr<StatusLine> statusLine = InitStatusLine();
    std::unique_ptr<MenuBar> menuBar = InitMenuBar();
    std::unique_ptr<Desktop> desktop = InitDesktop();
    // Each goes in front of the ones before: the desktop ends up first, and current.
    if (statusLine)
        TheStatusLine = &Insert(std::move(statusLine));
    if (menuBar)
        TheMenuBar = &Insert(std::move(menuBar));
    if (desktop)
        TheDesktop = &Insert(std::move(desktop));
}

std::unique_ptr<MenuBar> Application::InitMenuBar()
{
    return std::make_unique<MenuBar>(DefaultMenuBarBounds);
}

std::unique_ptr<Desktop> Application::InitDesktop()
{
    return std::make_unique<Desktop>();
}

std::unique_ptr<StatusLine> Application::InitStatusLine()
{
    return std::make_unique<StatusLine>();
}

void Application::DestroyChildren()
{
    Current = nullptr;
    while (Last)
        Remove(Last); // and destroyed with the answer
    TheMenuBar = nullptr;
    TheStatusLine = nullptr;
    TheDesktop = nullptr;
}

// --- the run ------------------------------------------------------------------------------

uint16_t Application::Execute()
{
    TheApplication = this;
    DrawParts(DmAll);
    Redraw();
    StartUp();
    return RunModalLoop();
}

void Application::StartUp() {}

void Application::Idle()
{
    if (TheStatusLine)
        TheStatusLine->Update();
}

void Application::DrawBackground() {}

void Application::Draw()
{
    PointerGuard guard;
    Graphics& g = Gfx();
    g.ClearDevice();
    DrawBackground();
    const GraphicsStateGuard paint;
    g.SetColor(WhiteColour);
    g.Rectangle(Bounds.AX + 1, Bounds.AY + 1, Bounds.BX - 1, Bounds.BY - 1);
    g.SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
    g.Bar(Bounds.AX + 2, Bounds.AY + 2, Bounds.BX - 2, Bounds.BY - 2);
}

void Application::Redraw()
{
    Group::Redraw();
    if (TheDesktop)
        TheDesktop->Redraw();
}

uint16_t Application::GetHelpCtx()
{
    return Current ? Current->GetHelpCtx() : 0;
}

// --- events -------------------------------------------------------------------------------

bool Application::FetchInput(Event& event)
{
    if (pending_.What != EvNothing) {
        event = pending_;
        pending_ = Event{};
        ShiftState = pendingShift_;
        return true;
    }
    event = Event{};
    MouseRecord record;
    uint16_t code = 0;
    uint8_t shift = 0;
    if (Events().GetMouse(record)) {
        event = Event::FromMouseRecord(record);
        ShiftState = Events().ShiftState();
    } else if (Events().GetKey(code, shift)) {
        event = Event::ForKey(code);
        ShiftState = shift;
    } else {
        ShiftState = Events().ShiftState();
        return false;
    }
    return true;
}

void Application::WaitForInput()
{
    if (HasPendingEvent())
        return;
    Events().Wait();
    // The empty event that follows the wake carries the shift state of now: a lone
    // Alt's release wakes the wait and is nothing else. When input is pending, the
    // next fetch brings it with its own state.
    if (!Events().InputPending())
        ShiftState = Events().ShiftState();
}

void Application::GetRawEvent(Event& event)
{
    if (FetchInput(event))
        return;
    Idle();
    WaitForInput();
}

void Application::GetEvent(Event& event)
{
    GetRawEvent(event);
}

void Application::GetEventShift(Event& event, uint8_t& shift)
{
    GetRawEvent(event);
    shift = ShiftState;
}

void Application::PutEvent(Event& event)
{
    pending_ = event;
}

void Application::PutEventShift(Event& event, uint8_t shift)
{
    pending_ = event;
    pendingShift_ = shift;
}

void Application::HandleEvent(Event& event)
{
    Group::HandleEvent(event);
    if (TheMenuBar && TheMenuBar->Active)
        RunMenuLoop(event);
}

void Application::RunMenuLoop(Event& event)
{
    View* const savedCurrent = Current;
    if (TheDesktop)
        ++TheDesktop->ModalDepth;
    Current = TheMenuBar; // the status line shows the menus' hints meanwhile
    do {
        GetEvent(event);
        if (event.IsKey(KbAltX))
            break;
        TheMenuBar->HandleEvent(event);
    } while (TheMenuBar->Active);
    CloseMenuBar(TheMenuBar);
    Current = savedCurrent;
    if (TheDesktop)
        --TheDesktop->ModalDepth;
}
