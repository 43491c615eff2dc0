// The kit application's services: help, the window list, the lone Alt key, the
// self-running demo and its captions.
#include "shell/KitApplication.h"

#include "kit/ColourTable.h"
#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "kit/MenuBar.h"
#include "kit/MenuBox.h"
#include "kit/StatusLine.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Utility.h"
#include "platform/display/Beep.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"
#include "services/MessageBox.h"
#include "services/ModalRun.h"
#include "services/Resources.h"
#include "services/WindowListDialog.h"
#include "userport/UserInterface.h"
#include "windows/HelpWindow.h"
#include "windows/TextViewer.h"

#include <vector>

namespace {

constexpr int BeepRefused = 3;      // 800 Hz for 100 ms
constexpr int ModalHelpShrink = 20; // a help window over a dialog: 20 pixels off top and bottom

// The caption box's text: characters from the blank to the last Czech letter.
constexpr uint8_t FirstCaptionChar = 32;
constexpr uint8_t LastCaptionChar = 173;
constexpr uint8_t FullBlock = 0xDB;

std::unique_ptr<MenuBox> NewBox()
{
    return std::make_unique<MenuBox>(Rect(0, 0, 0, 0));
}

} // namespace

KitApplication::KitApplication() = default;

KitApplication::~KitApplication()
{
    DoneDemo();
}

void KitApplication::Construct()
{
    GraphicsApplication::Construct();
    SelectKitFont();
    HelpBusy = false;
    AltDown = false;
    AltUsed = false;
    AppOptions = AltMenuOption;
    KeyDelay = KeyDelayMs;
    InitDemo();
}

std::unique_ptr<MenuBar> KitApplication::InitMenuBar()
{
    std::unique_ptr<MenuBar> bar = GraphicsApplication::InitMenuBar();
    std::unique_ptr<MenuBox> file = NewBox();
    file->AddItem("~D~OS shell", CmDosShell, nullptr);
    file->AddSeparator();
    file->AddItem("E~x~it", CmQuit, nullptr);
    std::unique_ptr<MenuBox> window = NewBox();
    window->AddItem("~T~ile", CmTile, nullptr);
    window->AddItem("C~a~scade", CmCascade, nullptr);
    window->AddItem("~N~ext", CmNextWindow, nullptr);
    window->AddItem("~Z~oom", CmZoom, nullptr);
    window->AddItem("~C~lose", CmClose, nullptr);
    std::unique_ptr<MenuBox> help = NewBox();
    help->AddItem("~C~ontents", CmHelp, nullptr);
    bar->AddItem("~F~ile", 0, std::move(file));
    bar->AddItem("~W~indow", 0, std::move(window));
    bar->AddItem("~H~elp", 0, std::move(help));
    return bar;
}

// --- events -------------------------------------------------------------------------------

void KitApplication::WaitForInput()
{
    if (!Replaying())
        GraphicsApplication::WaitForInput();
}

void KitApplication::GetRawEvent(Event& event)
{
    bool input = FetchInput(event);
    // A replay drops the user's input (a real Esc aside, which stops it): the
    // replayed session sees only the recorded events, each after an idle call as
    // the recorded one saw them after the user's pauses.
    Event dropped;
    if (input && Replaying() && !event.IsKey(KbEsc)) {
        dropped = event;
        event = Event{};
        input = false;
    }
    if (!input) {
        Idle();
        WaitForInput();
    }
    if (event.What == EvKeyDown)
        KeyHook(event);
    DemoEvent(event);
    // A posted command comes back from the file without its argument: when the
    // replay repeats the very command the program just posted, it keeps the argument.
    if (dropped.What == EvCommand && event.IsCommand(dropped.Command))
        event.Info = dropped.Info;
}

void KitApplication::GetEvent(Event& event)
{
    GetRawEvent(event);
    if (!IsHelpRequest(event))
        return;
    if (HelpBusy) {
        Beep(BeepRefused);
    } else {
        HelpBusy = true;
        ShowHelp();
        HelpBusy = false;
    }
    event = Event{};
}

bool KitApplication::IsHelpRequest(const Event& event) const
{
    return event.IsKey(KbF1) || event.IsCommand(CmHelp) ||
           (TheStatusLine && event.What == EvMouseDown && TheStatusLine->Bounds.Contains(event.Where));
}

void KitApplication::HandleEvent(Event& event)
{
    if (event.What != EvNothing)
        AltUsed = true;
    GraphicsApplication::HandleEvent(event);
    if (event.IsKey(KbAlt0) && TheDesktop && TheDesktop->WindowCount() > 1) {
        ClearEvent(event);
        RunWindowList(*TheDesktop);
    }
    HandleAltKeys(event);
}

// The menu opens when Alt is pressed and released with no event in between. AltDown
// follows the key itself: an Alt-letter that no view took must not let the release
// that follows open the menu.
void KitApplication::HandleAltKeys(Event& event)
{
    const bool altHeld = (ShiftState & ShiftAlt) != 0;
    const bool empty = event.What == EvNothing;
    if ((AppOptions & AltMenuOption) && AltDown && !AltUsed && !altHeld && empty) {
        Event command = Event::ForCommand(CmMenu);
        PutEvent(command);
        ClearEvent(event);
        AltUsed = false;
    }
    if (!AltDown && altHeld && empty)
        AltUsed = false; // a new Alt press starts
    AltDown = altHeld;
}

// --- help -------------------------------------------------------------------------------

std::string KitApplication::HelpFile() const
{
    return HelpFilePath();
}

void KitApplication::ShowHelp()
{
    const std::string path = HelpFile();
    if (path.empty()) {
        MessageBox(GetString(StrHelpNotFound), MfErrorOK);
        return;
    }
    if (TheDesktop && TheDesktop->ModalDepth == 0) {
        const std::string title = GetString(HelpWindow::StrTitle);
        if (TheDesktop->IndexOfTitle(title) >= 0) {
            if (!TheDesktop->BringToFrontByTitle(title))
                Beep(BeepRefused);
            return;
        }
        auto window = std::make_unique<HelpWindow>(path);
        window->Colours = &WindowColours;
        if (window->Viewer->Loaded) // else the viewer has said why it shows nothing
            TheDesktop->InsertWindow(std::move(window));
        return;
    }
    // Over a dialog or an open menu: modal, a little shorter than the screen's margin.
    auto window = std::make_unique<HelpWindow>(path);
    if (!window->Viewer->Loaded)
        return;
    window->GrowBy(0, -ModalHelpShrink);
    window->Colours = &DialogColours;
    RunModal(std::move(window));
}

// --- the demo -----------------------------------------------------------------------------

std::string KitApplication::DemoStem() const
{
    return ProgramName();
}

void KitApplication::InitDemo()
{
    DemoMode = DemoOff;
    if (HasSwitch("DEMO"))
        DemoMode = DemoWithPauses;
    if (HasSwitch("PLAY"))
        DemoMode = DemoPlay;
    if (DemoMode != DemoOff) {
        const std::string path = FindCompanion(DemoStem(), ".SRD");
        if (path.empty() || !Demo.OpenForReplay(path))
            DemoMode = DemoOff;
    } else if (HasSwitch("RECORD")) {
        if (Demo.Create(DemoStem() + ".SRD"))
            DemoMode = DemoRecord; // else the program runs without recording
    }
}

void KitApplication::DoneDemo()
{
    if (DemoMode == DemoRecord)
        Demo.Close();
}

void KitApplication::DemoEvent(Event& event)
{
    if (event.IsKey(KbEsc) && DemoMode != DemoRecord && DemoMode != DemoOff) {
        DemoMode = DemoOff; // the user's Esc stops a replay
        Demo.Close();
    }
    if (Replaying())
        ReplayNext(event);
    else if (DemoMode == DemoRecord && event.What != EvNothing && !Demo.Write(event, ShiftState))
        DemoMode = DemoOff;
    // The caption box fetches its keys through here: a caption key among them is an
    // ordinary key (a replay of that key alone would open box in box for ever).
    if (event.IsKey(KbAltF10) && DemoMode != DemoOff && !takingCaption_) {
        takingCaption_ = true;
        TakeCaption();
        takingCaption_ = false;
    }
}

void KitApplication::ReplayNext(Event& event)
{
    Event replayed;
    uint8_t shift = 0;
    // At the end the demo starts again at its first record; a file without any
    // record ends the replay.
    if (!Demo.Read(replayed, shift) && !(Demo.Rewind() && Demo.Read(replayed, shift))) {
        DemoMode = DemoOff;
        Demo.Close();
        return;
    }
    event = replayed;
    ShiftState = shift;
    if (event.IsMouse())
        Events().SetPointerPosition(event.Where.X, event.Where.Y);
    if (DemoMode != DemoWithPauses)
        return;
    if (event.What == EvKeyDown)
        DelayMs(KeyDelay);
    else if (event.What == EvMouseMove)
        DelayMs(MouseMoveDelayMs);
}

void KitApplication::TakeCaption()
{
    const int width = Bounds.BX;
    const int height = Bounds.BY;
    const Rect box(30, height / 2 - 8, width - 30, height / 2 + 8);
    std::vector<uint8_t> saved(Graphics::ImageSize(box.AX, box.AY, box.BX, box.BY));
    {
        PointerGuard guard;
        Gfx().GetImage(box.AX, box.AY, box.BX, box.BY, saved);
        Gfx().SetFillStyle(Bgi::SolidFill, 0);
        Gfx().Bar(box.AX, box.AY, box.BX, box.BY);
        const GraphicsStateGuard paint;
        Gfx().SetColor(WhiteColour);
        Gfx().Rectangle(box.AX, box.AY, box.BX, box.BY);
    }
    // Characters stay inside the box: what would run past its right edge is refused.
    const int room = (box.Width() - 8) / CharWidth;
    KeyDelay = 0;
    int n = 0;
    for (;;) {
        Event event;
        GetEvent(event);
        if (event.IsKey(KbEsc))
            break;
        if (event.What != EvKeyDown)
            continue;
        const uint8_t c = event.CharCode();
        if (event.IsKey(KbBack)) {
            if (n > 0) {
                --n;
                PointerGuard guard;
                DrawText(box.AX + 4 + CharWidth * n, box.AY + 2, std::string(1, static_cast<char>(FullBlock)), 0);
            }
        } else if (c >= FirstCaptionChar && c <= LastCaptionChar && n < room) {
            PointerGuard guard;
            DrawText(box.AX + 4 + CharWidth * n, box.AY + 2, std::string(1, static_cast<char>(c)), 15);
            ++n;
        }
    }
    KeyDelay = KeyDelayMs;
    if (DemoMode == DemoWithPauses)
        DelayMs(static_cast<uint32_t>(60 * n + 300)); // time to read it
    PointerGuard guard;
    Gfx().PutImage(box.AX, box.AY, saved, Bgi::CopyPut);
}
