// The application's graphics layer: start-up in its order, the end keys and
// commands, and the command shell.
#include "shell/GraphicsApplication.h"
#include "platform/TextCase.h"

#include "kit/ColourTable.h"
#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "kit/MenuBar.h"
#include "kit/StatusLine.h"
#include "platform/Kamenicky.h"
#include "platform/Process.h"
#include "platform/SystemError.h"
#include "platform/Utility.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/Platform.h"
#include "services/CriticalError.h"
#include "services/MessageBox.h"
#include "services/Resources.h"
#include "userport/UserInterface.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The rows of the kit's own classes; the program copies the rest.
constexpr int KitPaletteRows[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1023};

constexpr const char* NoGraphicsText = "Cannot initialize graphics on this hardware";
constexpr const char* TypeExitText = "Type EXIT to return...";

// Our texts for shell runs that the string list has no words for.
constexpr const char* NoTerminalText = "No terminal to run the\rcommand shell in.";
constexpr const char* ShellFailedText = "Cannot start the command\rshell ";

std::string WithoutSwitchMark(std::string text)
{
    if (!text.empty() && (text[0] == '-' || text[0] == '/'))
        text.erase(0, 1);
    return text;
}

// A numbered text, or our own words when the resource file lacks it.
std::string StringOr(uint32_t number, const char* fallback)
{
    std::string text = GetString(number);
    return text.empty() ? std::string(fallback) : text;
}

// COMSPEC, else SHELL, else /bin/sh: run as a program, never handed to a shell.
std::string ShellProgram()
{
    for (const char* variable : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "/bin/sh";
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

GraphicsApplication::GraphicsApplication() = default;

GraphicsApplication::~GraphicsApplication()
{
    if (!started_)
        return;
    Events().HidePointer();
    SetSystemErrorFunction(nullptr);
    DestroyChildren();
    if (TheApplication == this)
        TheApplication = nullptr;
    StopGraphics();
    DoneFonts();
    DoneDrivers();
    DoneResource();
    SetDialogHost(nullptr);
    SetUser(previousUser_);
}

// --- construction -----------------------------------------------------------------------

void GraphicsApplication::Construct()
{
    InitResource();
    ScanSwitches(true);
    const bool driversOk = InitDrivers();
    if (!driversOk || StartGraphics(GraphMode) != Bgi::GrOk)
        GraphicsFailed();
    started_ = true;
    InitFonts();
    if (ColourScheme == SchemeUnset)
        ColourScheme = SchemeForVideoMode(VideoMode);

    Application::Construct();

    Colours = &GraphicsAppColours;
    InitPalettes();
    Bounds = Rect(0, 0, Gfx().GetMaxX(), Gfx().GetMaxY());
    ScreenRect = Bounds;
    LayOutScreen();

    Gfx().SetBkColor(0);
    Gfx().SetColor(15);
    SetupMouse();
    Events().ShowPointer();
    SetSystemErrorFunction(CriticalError);
    previousUser_ = &User();
    SetUser(&gui_);
    SetDialogHost(this);
}

void GraphicsApplication::LayOutScreen()
{
    if (TheDesktop) {
        Rect desktop = Bounds.Grown(-1, -1);
        if (TheStatusLine)
            desktop.BY -= 20;
        if (TheMenuBar)
            desktop.AY += 20;
        TheDesktop->SetBounds(desktop);
    }
    if (TheStatusLine) {
        Rect line = Bounds.Grown(-3, -3);
        line.AY = line.BY - 16;
        TheStatusLine->SetBounds(line);
    }
}

void GraphicsApplication::GraphicsFailed()
{
    const std::string text = KamenickyToUtf8(StringOr(StrNoGraphics, NoGraphicsText));
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
    std::exit(1);
}

int GraphicsApplication::GraphicModeSwitch(const std::string& parameter)
{
    static const std::string Key = "GRAPHICMODE";
    const std::string text = WithoutSwitchMark(UpperCase(parameter));
    if (text.compare(0, Key.size(), Key) != 0)
        return -1;
    // Only the one character after the word counts: GRAPHICMODE12 is mode 1.
    const char digit = text.size() > Key.size() ? text[Key.size()] : ' ';
    return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

void GraphicsApplication::ScanSwitches(bool colours)
{
    GraphMode = -1;
    if (colours)
        ColourScheme = SchemeUnset;
    for (const std::string& parameter : CommandLineParameters()) {
        const std::string text = WithoutSwitchMark(UpperCase(parameter));
        if (colours && text == "MONO")
            ColourScheme = SchemeMonochrome;
        else if (colours && text == "GRAY")
            ColourScheme = SchemeGrey;
        else if (colours && text == "COLOR")
            ColourScheme = SchemeColour;
        const int mode = GraphicModeSwitch(parameter);
        if (mode >= 0)
            GraphMode = static_cast<int16_t>(mode);
    }
}

uint8_t GraphicsApplication::SchemeForVideoMode(uint8_t videoMode)
{
    switch (videoMode) {
    case 0x0F: return SchemeGrey;
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12: return SchemeColour;
    default: // 0x06, 0x07, 0x11 and everything else
        return SchemeMonochrome;
    }
}

void GraphicsApplication::InitResource()
{
    OpenResources(ProgramName());
}

void GraphicsApplication::DoneResource()
{
    CloseResources();
}

void GraphicsApplication::InitFonts()
{
    RegisterFont(FontSelector::Equidistant);
}

void GraphicsApplication::DoneFonts()
{
    ReleaseFont(FontSelector::Equidistant);
}

bool GraphicsApplication::InitDrivers()
{
    return RegisterDrivers();
}

void GraphicsApplication::DoneDrivers()
{
    ReleaseDrivers();
}

void GraphicsApplication::InitPalettes()
{
    const auto tables = GetResourceAs<ColourTables>("Palettes");
    if (!tables)
        return; // the built-in tables stay
    for (int row : KitPaletteRows)
        if (ColourTable* table = ClassColours(row))
            *table = ColourTable::FromStored(tables->Entry(row, ColourScheme));
}

void GraphicsApplication::KeyHook(Event&) {}

// --- events -------------------------------------------------------------------------------

void GraphicsApplication::HandleEvent(Event& event)
{
    Application::HandleEvent(event);
    if (event.IsKey(KbF10) || event.IsKey(KbAltX)) {
        Event command = Event::ForCommand(event.IsKey(KbF10) ? CmMenu : CmQuitKey);
        PutEvent(command);
        ClearEvent(event);
    } else if (event.IsCommand(CmDosShell)) {
        ClearEvent(event);
        DosShell();
    } else if (event.IsCommand(CmQuit) || event.IsCommand(CmQuitKey)) {
        State &= static_cast<uint16_t>(~Modal);
        EndModal(event.Command);
    }
}

// --- the command shell --------------------------------------------------------------------

void GraphicsApplication::DosShell()
{
    // Without a terminal the shell could only hang or end at once: say so instead.
    if (!InputIsTerminal()) {
        MessageBox(NoTerminalText, MfErrorOK);
        return;
    }
    const bool platformWasRunning = Platform::Running();
    StopForShell();
    if (platformWasRunning)
        Platform::Stop(); // the window goes away while the shell has the terminal
    std::fputs(KamenickyToUtf8(StringOr(StrTypeExit, TypeExitText)).c_str(), stdout);
    std::fflush(stdout);
    DoneResource();

    const int error = RunShell();

    if (platformWasRunning)
        Platform::Start();
    RestartAfterShell();
    ReportShellFailure(error);
}

void GraphicsApplication::StopForShell()
{
    if (TheStatusLine)
        TheStatusLine->Forget();
    Events().HidePointer();
    DoneFonts();
    SetSystemErrorFunction(nullptr);
    StopGraphics();
    DoneDrivers();
}

int GraphicsApplication::RunShell()
{
    return RunForeground(ShellProgram());
}

void GraphicsApplication::RestartAfterShell()
{
    ScanSwitches(false);
    InitResource();
    if (!InitDrivers() || StartGraphics(GraphMode) != Bgi::GrOk)
        GraphicsFailed();
    SetupMouse();
    SetSystemErrorFunction(CriticalError);
    InitFonts();
    SelectKitFont();
    DrawMask = DmAll;
    Draw();
    Redraw();
    Events().ShowPointer();
}

void GraphicsApplication::ReportShellFailure(int error)
{
    if (error == 0)
        return;
    if (error == ENOMEM) {
        MessageBox(GetString(StrNoShellMemory), MfErrorOK);
        return;
    }
    std::string text = ShellFailedText + BaseName(ShellProgram());
    std::string shown;
    Utf8ToKamenicky(text, shown);
    MessageBox(shown, MfErrorOK);
}
