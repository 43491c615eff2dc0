// The kit's application: the graphics application plus the services every program
// built on the kit gets: the help key and help window, the window list (Alt-0), menu
// activation by a lone Alt key, and the self-running demo that records and replays
// the user's input.
//
// Help: F1, the command CmHelp or a click on the status line shows the program's help
// file (NAME.HLP beside the program or in the working directory) in the help window:
// on the desktop as an ordinary window (a second request raises it), or, while a
// dialog or a menu runs, modally over it and 20 pixels shorter at top and bottom.
//
// The demo (command-line switches, case-blind, "-" or "/" allowed):
//   DEMO    replays NAME.SRD in a loop, pausing after keys and mouse moves
//   PLAY    replays it without pauses (wins over DEMO)
//   RECORD  writes every event with its shift flags to NAME.SRD in the working
//           directory (the demo file format is in shell/DemoFile.h)
// A replay takes the place of every fetched event, including the program's own
// posted events, which the recording holds in the order they came; the user's input
// is dropped (a real Esc stops the replay and is then an ordinary Esc). Replay never
// waits for input: it runs at the pace of the event fetches, so a replayed session
// reaches the screen the recorded one reached. Alt-F10 during a recording or a
// replay writes a caption across the middle of the screen until Esc.
//
// The plain kit application shows a menu bar of the kit's own commands:
//   File     DOS shell (CmDosShell), Exit (CmQuit)
//   Window   Tile, Cascade, Next, Zoom, Close
//   Help     Contents (CmHelp)
// A program replaces it with its own InitMenuBar.
#pragma once

#include "shell/DemoFile.h"
#include "shell/GraphicsApplication.h"

#include <cstdint>
#include <string>

class KitApplication : public GraphicsApplication {
public:
    // DemoMode values.
    static constexpr uint8_t DemoOff = 0;
    static constexpr uint8_t DemoWithPauses = 1;
    static constexpr uint8_t DemoRecord = 2;
    static constexpr uint8_t DemoPlay = 3;

    static constexpr uint32_t StrHelpNotFound = 2056; // "Help file not found."
    static constexpr uint16_t KeyDelayMs = 500;       // pause after a replayed key (DEMO)
    static constexpr uint32_t MouseMoveDelayMs = 50;  // pause after a replayed mouse move (DEMO)
    static constexpr uint16_t AltMenuOption = 0x0001; // AppOptions: a lone Alt opens the menu

    KitApplication();
    // Closes a recording.
    ~KitApplication() override;

    // --- virtual operations added by KitApplication, in order -----------------------------
    // Opens a recording or a replay as the command line asks.
    virtual void InitDemo();
    virtual void DoneDemo();
    // Records or replaces the fetched event (and ShiftState).
    virtual void DemoEvent(Event& event);

    // --- overrides ------------------------------------------------------------------------
    // The fetch, KeyHook for keys, then the demo's record or replay.
    void GetRawEvent(Event& event) override;
    // GetRawEvent, and the help requests served and cleared.
    void GetEvent(Event& event) override;
    // The layers below, then Alt-0 (the window list) and the lone Alt.
    void HandleEvent(Event& event) override;
    // The kit's menu bar (above).
    std::unique_ptr<MenuBar> InitMenuBar() override;

    // --- helpers ----------------------------------------------------------------------
    // Serves one help request (the beep guard is GetEvent's).
    void ShowHelp();
    bool IsHelpRequest(const Event& event) const;
    // The caption that Alt-F10 starts.
    void TakeCaption();
    bool Replaying() const { return DemoMode == DemoWithPauses || DemoMode == DemoPlay; }

    // --- fields -----------------------------------------------------------------------
    bool AltDown = false;  // the Alt key was held at the last idle poll
    bool AltUsed = false;  // an event arrived while the Alt key was held
    bool HelpBusy = false; // a help request is being served
    uint16_t AppOptions = AltMenuOption;
    DemoFile Demo;
    uint8_t DemoMode = DemoOff;
    uint16_t KeyDelay = KeyDelayMs;

protected:
    void Construct() override;
    // Replays never wait for input: they go on at the pace of the fetches.
    void WaitForInput() override;
    // The help file: the program's name + ".HLP" in the working directory, else
    // beside the program; empty when there is none.
    virtual std::string HelpFile() const;
    // The demo file's name without ".SRD": the program's name. A recording goes to
    // the working directory; a replay is looked for there, then beside the program.
    virtual std::string DemoStem() const;

private:
    void ReplayNext(Event& event);
    void HandleAltKeys(Event& event);

    bool takingCaption_ = false; // the caption box is open: Alt-F10 does not open another
};
