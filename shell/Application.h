// The root of the view tree and the owner of the program's run: it owns the status
// line, the menu bar and the desktop, answers every request for an event (the pending
// event, then the mouse, then the keyboard, else the idle call), runs the main loop
// and the loop of an open menu, and paints the screen background.
//
// Building an application takes two steps, because the construction calls the
// derived classes' Init operations (InitMenuBar, InitStatusLine, InitPalettes...),
// which C++ does not reach from a base constructor:
//
//     ProgrammerApp app;   // fields only
//     app.Init();          // the construction sequence, through the overrides
//     int code = app.Run();
//
// Run calls Init itself when it has not run yet. Each layer adds its steps by
// overriding Construct (calling the layer below at the right point). Destruction is
// the reverse of construction and runs in the destructors.
//
// Waiting: when nothing is pending, the fetch calls Idle and then blocks in the OS
// (Events().Wait) until input comes or a view's scheduled wake is due (blinking
// cursors, the status line, animations ask Events().ScheduleWake), so an idle program
// uses no processor time. The fetch then returns an empty event, as the views expect.
#pragma once

#include "kit/Event.h"
#include "kit/Group.h"

#include <cstdint>
#include <memory>

class Desktop;
class MenuBar;
class StatusLine;

class Application;
// The application being built or run; cleared when it is destroyed. The kit's
// views never need it: they reach the root of their tree through their owners.
extern Application* TheApplication;

class Application : public Group {
public:
    Application();
    // Clears the kit's global references that still point into this application.
    ~Application() override;

    // The construction sequence (once; a second call does nothing).
    void Init();
    bool Initialised() const { return initialised_; }
    // Init when needed, then Execute; the ending command minus 1 (CmQuit gives 0,
    // CmQuitKey 1).
    int Run();

    // --- virtual operations added by Application, in order -------------------------------
    // Lets the status line bring its hint up to date.
    virtual void Idle();
    // Nothing; called by Draw after the screen has been cleared.
    virtual void DrawBackground();
    // Make the view; the application inserts it and sets its global reference
    // (TheMenuBar, TheDesktop, TheStatusLine). Defaults: an empty menu bar at
    // (3, 3)-(470, 19), a desktop, a status line without hints.
    virtual std::unique_ptr<MenuBar> InitMenuBar();
    virtual std::unique_ptr<Desktop> InitDesktop();
    virtual std::unique_ptr<StatusLine> InitStatusLine();
    // Runs once before the first event; nothing here.
    virtual void StartUp();

    // --- overrides ------------------------------------------------------------------------
    // The group routing, then the menu loop while the menu bar is active.
    void HandleEvent(Event& event) override;
    // The cleared screen, DrawBackground, a frame in colour 15 and the face in colour 1.
    void Draw() override;
    // Makes this the application, paints, StartUp, then the main loop.
    uint16_t Execute() override;
    void GetEvent(Event& event) override;
    void GetRawEvent(Event& event) override;
    void GetEventShift(Event& event, uint8_t& shift) override;
    // One pending slot: a second put before the next fetch replaces the first.
    void PutEvent(Event& event) override;
    void PutEventShift(Event& event, uint8_t shift) override;
    uint16_t GetHelpCtx() override;
    // Every child, then the desktop's windows.
    void Redraw() override;

    // --- fields -----------------------------------------------------------------------
    // Keyboard shift flags read together with the last fetched event.
    uint8_t ShiftState = 0;

protected:
    // This layer's construction step: the bounds, the colour table, the status line,
    // menu bar and desktop. The layers above call it from their own Construct.
    virtual void Construct();
    // Takes the pending event, else a mouse event, else a key; sets ShiftState. False
    // when there was nothing.
    bool FetchInput(Event& event);
    // Blocks until input or a scheduled wake (the idle wait); a pending event skips it.
    virtual void WaitForInput();
    bool HasPendingEvent() const { return pending_.What != EvNothing; }
    // Destroys every child, last first, and forgets the menu bar, status line and
    // desktop references (the destruction's "destroy the group" step).
    void DestroyChildren();
    // The menu loop: every event to the menu bar alone while it is active, as a modal
    // execution on the desktop. An Alt-X that ends it stays in the event.
    void RunMenuLoop(Event& event);

private:
    bool initialised_ = false;
    Event pending_;
    uint8_t pendingShift_ = 0;
};
