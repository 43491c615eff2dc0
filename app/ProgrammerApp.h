// The program's application object: the kit's application with the toolbar of icon
// buttons (VGA only) and the title, the start-up sequence (first-start defaults and
// questions, the processor window, the buffer window, the serial port, the optional
// line check), the exit question on Alt-X and on the window's close button, the
// dispatch of the program's commands, and the enabling of the buffer and processor
// commands after every event, in the menu and on the toolbar. Its destruction
// closes the serial port.
//
// The buffer window, the processor window and the link are kept in the
// application's state (app/AppState.h), the one door the commands share; the
// application reads them there.
#pragma once

#include "kit/Rect.h"
#include "shell/KitApplication.h"

#include <array>
#include <cstdint>

class IconButton;
class ListingWindow;
class StaticText;
class Window;

class ProgrammerApp : public KitApplication {
public:
    // Whose "Are you sure to exit ?" is on the screen.
    enum class ExitQuestion : uint8_t { None, AltX, WindowClosed };

    static constexpr int ToolbarSize = 11;
    static constexpr int ButtonStep = 34;
    static constexpr Rect FirstButton = Rect(4, 23, 35, 54);
    static constexpr Rect TitleBounds = Rect(480, 2, 628, 18);
    static constexpr const char* TitleText = "KORA, PROG VEL52";
    static constexpr uint32_t StrExitQuestion = 11300; // "Are you sure to exit ?"

    // Toolbar positions (0-based) of the buttons that follow the command states.
    static constexpr int SaveButton = 2;      // "SAVE_BIN"
    static constexpr int ShowButton = 6;      // "SHOW_BUF"
    static constexpr int EditButton = 7;      // "EDIT_BUF"
    static constexpr int ReadWriteButton = 8; // "7400_OP"

    ProgrammerApp();
    // Closes the configured port.
    ~ProgrammerApp() override;

    // --- overrides ------------------------------------------------------------------------
    // The kit's handling, a click on the processor window as the processor type
    // command, the program's commands, then the command states.
    void HandleEvent(Event& event) override;
    // The kit's fetch, then Alt-X asks "Are you sure to exit ?" unless a view runs
    // modally; any answer but Yes drops the key.
    void GetEvent(Event& event) override;
    // Below the help keys: the loops of moving a window and of editing fetch here.
    // A closed window asks "Are you sure to exit ?" here, whatever view runs (a
    // dialog, the editor, a message box), as the user's Alt-X at the desktop
    // does: Yes ends the program, No leaves it where it was. Closing the window
    // while that question (or Alt-X's) is open answers it Yes.
    void GetRawEvent(Event& event) override;
    // True from a signal (SIGTERM, SIGINT, SIGHUP), a second close before the
    // first was answered, or a close answered Yes on: every loop is then ended and
    // the program ends as after Alt-X, with exit code 1.
    static bool Ending();
    // True from the window's close button on, until the question is answered No,
    // and while Ending: the operations stop after their block (see
    // GuiUserInterface::StopRequested), the wait for the programmer ends, and a
    // close then asks once the operation has stopped.
    static bool Stopping();
    std::unique_ptr<MenuBar> InitMenuBar() override;
    std::unique_ptr<StatusLine> InitStatusLine() override;
    void StartUp() override;
    // The kit's rows, then the status line, scroll bar, text viewer and icon rows.
    void InitPalettes() override;
    void KeyHook(Event& event) override; // nothing
    void Idle() override;

    // --- the program's operations -----------------------------------------------------
    // Carries out one of the program's commands; false for a command that is not one.
    bool Dispatch(uint16_t command);
    // Enables and disables the buffer and processor commands for the present state.
    void UpdateCommands();
    // Sets or clears the options bit for opening the menu with a lone Alt.
    void SetMenuOnAlt(bool on);

    // --- fields -----------------------------------------------------------------------
    // In the order of the toolbar; all nullptr when there is no toolbar.
    std::array<IconButton*, ToolbarSize> ToolbarButtons{};
    StaticText* TitleLabel = nullptr;

protected:
    void Construct() override;

private:
    void BuildToolbar();
    void OpenProcessorWindow();
    void FirstStartQuestions();
    void OpenSerialPort();
    void SetButton(int position, bool enabled);
    bool IsProcessorWindowClick(const Event& event) const;
    void NextEndingEvent(Event& event);
    void AnswerTheClose(Event& event);
    bool AskToExit(ExitQuestion which);

    int endingTurn_ = 0; // NextEndingEvent's turn among the ways out of a loop
    ExitQuestion openQuestion_ = ExitQuestion::None;
};
