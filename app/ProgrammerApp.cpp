// The program's application object.
#include "app/ProgrammerApp.h"

#include "app/AboutBox.h"
#include "app/AppMenus.h"
#include "app/AppState.h"
#include "app/AppStatusLine.h"
#include "app/BufferCommands.h"
#include "app/ChipWindow.h"
#include "app/Commands.h"
#include "app/ReadWriteDialog.h"
#include "app/SettingsDialogs.h"
#include "config/Config.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"
#include "kit/MenuBar.h"
#include "kit/StaticText.h"
#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "link/SerialLine.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "services/IconButton.h"
#include "services/MessageBox.h"
#include "services/ModalRun.h"
#include "services/Resources.h"
#include "windows/ListingWindow.h"

#include <memory>

namespace {

constexpr uint32_t StrNewConfig = 11008;        // "New configuration file\rcreated with default values."
constexpr uint32_t StrDefaultProcessor = 12022; // "AT89C51"

struct ToolbarEntry {
    const char* Icon;
    uint16_t Command;
};
constexpr std::array<ToolbarEntry, ProgrammerApp::ToolbarSize> Toolbar = {{
    {"FLAG2", CmInformation},
    {"OPEN_BIN", CmOpenBinary},
    {"SAVE_BIN", CmSaveBinary},
    {"3D_7400", CmProcessorType},
    {"COM", CmSerialLine},
    {"FILL_BUF", CmFillBuffer},
    {"SHOW_BUF", CmShowBuffer},
    {"EDIT_BUF", CmEditBuffer},
    {"7400_OP", CmReadWrite},
    {"CONFIG", CmPreferences},
    {"HELP", CmHelp},
}};

// The palette rows of the program's own views: the status line, the scroll bar,
// the text viewer and the icons.
constexpr std::array<int, 4> AppPaletteRows = {1011, 1012, 1020, 1024};

} // namespace

ProgrammerApp::ProgrammerApp() = default;

ProgrammerApp::~ProgrammerApp()
{
    TheAppState().MenuOnAltSwitch = nullptr;
    LinkContext& link = TheAppState().Link();
    link.Line.Close();
    link.Line.SetInterruptSource(nullptr);
}

// --- construction -------------------------------------------------------------------------

void ProgrammerApp::Construct()
{
    KitApplication::Construct();
    if (GraphicsDriver == Bgi::Vga)
        BuildToolbar();
    AppState& state = TheAppState();
    state.ForgetWindows();
    state.MenuOnAltSwitch = [this](bool on) { SetMenuOnAlt(on); };
    TitleLabel = &Add<StaticText>(TitleBounds, TitleText);
    SetMenuOnAlt(Config.MenuOnAlt);
}

void ProgrammerApp::BuildToolbar()
{
    for (int i = 0; i < ToolbarSize; ++i) {
        auto* button = &Add<IconButton>(FirstButton.Moved(ButtonStep * i, 0), Toolbar[i].Icon, Toolbar[i].Command);
        ToolbarButtons[i] = button;
        // On screen from the first paint on, so that a change of its enabled state
        // repaints it at once.
        button->Show();
    }
}

std::unique_ptr<MenuBar> ProgrammerApp::InitMenuBar()
{
    return BuildAppMenuBar();
}

std::unique_ptr<StatusLine> ProgrammerApp::InitStatusLine()
{
    return std::make_unique<AppStatusLine>();
}

void ProgrammerApp::InitPalettes()
{
    KitApplication::InitPalettes();
    const auto tables = GetResourceAs<ColourTables>("Palettes");
    if (!tables)
        return; // the built-in tables stay
    for (int row : AppPaletteRows)
        if (ColourTable* table = ClassColours(row))
            *table = ColourTable::FromStored(tables->Entry(row, ColourScheme));
}

void ProgrammerApp::KeyHook(Event&) {}

// Buttons whose state changed under a window that has gone since show it now.
void ProgrammerApp::Idle()
{
    KitApplication::Idle();
    for (IconButton* button : ToolbarButtons)
        if (button)
            button->RepaintIfUncovered();
}

void ProgrammerApp::SetMenuOnAlt(bool on)
{
    if (on)
        AppOptions |= AltMenuOption;
    else
        AppOptions &= static_cast<uint16_t>(~AltMenuOption);
}

// --- start-up -------------------------------------------------------------------------------

void ProgrammerApp::StartUp()
{
    AppState& state = TheAppState();
    if (state.ConfigCreated) {
        Config.ProcessorName = GetString(StrDefaultProcessor);
        SaveConfig();
    }
    if (Config.KeepProcessor) {
        OpenProcessorWindow();
        TheAppState().Link().Chip.Device = static_cast<int16_t>(Config.DeviceCode);
        TheAppState().Link().Chip.Manufacturer = static_cast<int16_t>(Config.ManufacturerCode);
    }
    if (Config.BufferAlwaysShown)
        ShowBufferCommand();
    // The toolbar shows the commands' states behind the questions that follow.
    UpdateCommands();
    if (state.ConfigCreated)
        FirstStartQuestions();
    OpenSerialPort();
    if (Config.CheckLine)
        StartUpLineCheck(TheAppState().Link()); // it asks "No communication.\rTry again ?" itself
    UpdateCommands();
}

void ProgrammerApp::OpenProcessorWindow()
{
    TheAppState().ShowProcessorWindow(Config.ProcessorName);
}

// The user is told that the settings are new and chooses the COM port once; the
// port is opened after this, so the dialog must not reopen it.
void ProgrammerApp::FirstStartQuestions()
{
    MessageBox(GetString(StrNewConfig), MfWarningOK);
    if (!TheDesktop)
        return;
    auto dialog = std::make_unique<SerialLineDialog>();
    dialog->Reopen = false;
    RunModal(std::move(dialog));
}

// A port that cannot be opened is not reported here: the operations tell the user
// when they cannot reach the programmer.
void ProgrammerApp::OpenSerialPort()
{
    // The configured port is the one chosen until the serial line dialog picks another.
    TheAppState().ChoosePort(Config.ComPort);
    LinkContext& link = TheAppState().Link();
    // A signal or the window's close button ends a wait for the programmer too.
    link.Line.SetInterruptSource([] { return Stopping() ? 1u : 0u; });
    link.Line.Open();
}

// --- events -------------------------------------------------------------------------------

bool ProgrammerApp::Ending()
{
    return Events().QuitInsisted();
}

bool ProgrammerApp::Stopping()
{
    return Events().QuitRequested() != QuitReason::None;
}

void ProgrammerApp::GetEvent(Event& event)
{
    // Whoever sent the signal, closed the window again or answered its question
    // Yes wants the program ended, not a question, whatever runs at the moment
    // (also a replay, which drops the keyboard).
    if (Ending()) {
        NextEndingEvent(event);
        return;
    }
    KitApplication::GetEvent(event);
    if (Ending()) {
        NextEndingEvent(event);
        return;
    }
    if (!event.IsKey(KbAltX) || !TheDesktop || TheDesktop->ModalDepth != 0)
        return;
    if (!AskToExit(ExitQuestion::AltX))
        ClearEvent(event);
}

void ProgrammerApp::GetRawEvent(Event& event)
{
    if (!Ending()) {
        KitApplication::GetRawEvent(event);
        // Its own question's loop fetches here too: only a new close (which
        // insists) or a signal changes anything while that question is open.
        if (Stopping() && !Ending() && openQuestion_ != ExitQuestion::WindowClosed)
            AnswerTheClose(event);
    }
    if (Ending())
        NextEndingEvent(event);
}

// The close's Alt-X (and any the user typed with it) is the question asked here:
// it must not ask again after a No. A replay would answer the question with its
// own events, so it stops first, as the user's Esc stops it.
void ProgrammerApp::AnswerTheClose(Event& event)
{
    if (openQuestion_ == ExitQuestion::AltX) {
        Events().ConfirmQuit(); // the user asked to exit and closes the window
        return;
    }
    if (Replaying()) {
        DemoMode = DemoOff;
        Demo.Close();
    }
    while (Events().RemoveKey(KbAltX)) {
    }
    if (event.IsKey(KbAltX))
        ClearEvent(event);
    if (AskToExit(ExitQuestion::WindowClosed))
        Events().ConfirmQuit();
    else
        Events().WithdrawQuit(); // no effect once the end insists
}

bool ProgrammerApp::AskToExit(ExitQuestion which)
{
    openQuestion_ = which;
    const bool yes = MessageBox(GetString(StrExitQuestion), MfConfirmYesNo) == CmYes;
    openQuestion_ = ExitQuestion::None;
    return yes;
}

// The end's Alt-X alone would reach only the loop that runs, which may ignore it,
// and a replay drops it. So from now on every fetch hands out, without waiting, the
// next of the ways out of a loop: an open menu is left with Alt-X; the loops of
// modal views are cancelled (Esc for listings, the caption and the editor, Cancel
// for dialogs and message boxes, a button release for a window being moved), taking
// turns; with no modal view left the program ends as after Alt-X.
void ProgrammerApp::NextEndingEvent(Event& event)
{
    if (TheMenuBar && TheMenuBar->Active) {
        event = Event::ForKey(KbAltX); // the menu loop's own way out
        return;
    }
    const bool modal = TheDesktop && TheDesktop->ModalDepth != 0;
    endingTurn_ = (endingTurn_ + 1) % 3;
    switch (endingTurn_) {
    case 0:
        // What an Alt-X would become; a replay puts its own event in place of one
        // the program posts, so the command is handed out directly.
        event = modal ? Event::ForCommand(CmCancel) : Event::ForCommand(CmQuitKey);
        break;
    case 1: event = Event::ForKey(KbEsc); break;
    default: event = Event::ForMouse(EvMouseUp, 0, Events().MouseX(), Events().MouseY()); break;
    }
}

bool ProgrammerApp::IsProcessorWindowClick(const Event& event) const
{
    Window* window = TheAppState().ProcessorWindow();
    return window && event.What == EvMouseDown && window->Bounds.Contains(event.Where);
}

void ProgrammerApp::HandleEvent(Event& event)
{
    KitApplication::HandleEvent(event);
    if (IsProcessorWindowClick(event)) {
        event = Event::ForCommand(CmProcessorType);
        PutEvent(event);
        ClearEvent(event);
    }
    if (event.What == EvCommand)
        Dispatch(event.Command);
    UpdateCommands();
}

bool ProgrammerApp::Dispatch(uint16_t command)
{
    switch (command) {
    case CmInformation: AboutBoxCommand(); break;
    case CmOpenBinary: OpenBufferCommand(false); break;
    case CmOpenHex: OpenBufferCommand(true); break;
    case CmSaveBinary: SaveBufferCommand(false); break;
    case CmSaveHex: SaveBufferCommand(true); break;
    case CmProcessorType: ProcessorTypeCommand(); break;
    case CmReadWrite: ReadWriteCommand(); break;
    case CmFillBuffer: FillBufferCommand(); break;
    case CmShowBuffer: ShowBufferCommand(); break;
    case CmSerialLine: SerialLineCommand(); break;
    case CmPreferences: PreferencesCommand(); break;
    case CmLockBits: LockBitsCommand(TheAppState().Link()); break;
    default: return false;
    }
    return true;
}

// --- command states -------------------------------------------------------------------------

void ProgrammerApp::SetButton(int position, bool enabled)
{
    IconButton* button = ToolbarButtons[position];
    if (button && button->HasState(Disabled) == enabled)
        button->SetState(Disabled, !enabled);
}

void ProgrammerApp::UpdateCommands()
{
    const bool buffer = TheAppState().BufferWindow() != nullptr;
    const bool processor = TheAppState().Link().Chip.Device != -1;
    if (TheMenuBar) {
        for (uint16_t command : {CmSaveBinary, CmEditBuffer, CmSaveHex}) {
            if (buffer)
                TheMenuBar->EnableCommand(command);
            else
                TheMenuBar->DisableCommand(command);
        }
        if (buffer)
            TheMenuBar->DisableCommand(CmShowBuffer);
        else
            TheMenuBar->EnableCommand(CmShowBuffer);
        if (processor)
            TheMenuBar->EnableCommand(CmReadWrite);
        else
            TheMenuBar->DisableCommand(CmReadWrite);
    }
    SetButton(SaveButton, buffer);
    SetButton(ShowButton, !buffer);
    SetButton(EditButton, buffer);
    SetButton(ReadWriteButton, processor);
}
