// The base of every visible element: bounds in absolute screen pixels, state and
// option flags, a colour table, the partial-paint mask, and the virtual operations
// that event routing, modal execution and painting go through.
//
// Ownership: a view inserted into a Group belongs to it. The group keeps its
// children in a ring of raw Next pointers (the ring needs them) and destroys them
// through the virtual destructor when it is destroyed itself; destroying a child
// first unlinks it from its owner. Views are therefore made as unique_ptrs and
// handed to their owner with Add or Insert; a view that was never inserted belongs
// to whoever made it.
#pragma once

#include "kit/ColourTable.h"
#include "kit/Event.h"
#include "kit/Forward.h"
#include "kit/Rect.h"

#include <cstdint>
#include <span>
#include <vector>

class View {
public:
    // State flags.
    static constexpr uint16_t Shown = 0x0001;        // on screen; Show sets it, Hide clears it
    static constexpr uint16_t Bevelled = 0x0008;     // the frame paints a bevel 1 pixel outside Bounds
    static constexpr uint16_t Selected = 0x0020;     // the owner's Current
    static constexpr uint16_t Disabled = 0x0100;     // ignores events, painted with disabled colours
    static constexpr uint16_t Modal = 0x0200;        // being executed by ExecView
    static constexpr uint16_t Raised = 0x8000;       // the bevel is raised (clear: sunken)
    static constexpr uint16_t InitialState = 0x0808; // Bevelled and bit 0x0800 (never tested)

    // Option flags.
    static constexpr uint16_t Selectable = 0x0001; // can become Current (click, Select, Tab)
    static constexpr uint16_t Tileable = 0x0080;   // the desktop tiles the window
    static constexpr uint16_t CentredX = 0x0100;   // either Centred bit centres on both axes
    static constexpr uint16_t CentredY = 0x0200;
    static constexpr uint16_t Centred = CentredX | CentredY;

    // GrowMode bits: which edges follow an owner's resize by (dw, dh).
    static constexpr uint8_t GrowLeft = 0x01;   // AX += dw
    static constexpr uint8_t GrowTop = 0x02;    // AY += dh
    static constexpr uint8_t GrowRight = 0x04;  // BX += dw
    static constexpr uint8_t GrowBottom = 0x08; // BY += dh
    static constexpr uint8_t GrowAll = 0x0F;

    // DrawMask bits; bits above 0x0008 are the classes' own.
    static constexpr uint16_t DmBody = 0x0001;  // body and background
    static constexpr uint16_t DmBevel = 0x0002; // the bevel
    static constexpr uint16_t DmTitle = 0x0004; // a window's title
    static constexpr uint16_t DmFocus = 0x0008; // selection brackets, selection-dependent parts
    static constexpr uint16_t DmAll = 0xFFFF;

    // Bounds relative to the future owner's corner: insertion makes them absolute.
    explicit View(const Rect& bounds);
    // Done: unlinks the view from its owner (the owner's Delete), then releases it.
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // --- virtual operations, in the order the kit defines them ------------------------
    // what := nothing, Info := this view, so that the owner repaints it once.
    virtual void ClearEvent(Event& event);
    // Click-to-select: a press inside Bounds selects a selectable view.
    virtual void HandleEvent(Event& event);
    // Paints the parts named by DrawMask. The base view fills its background in
    // colour 1 and paints its bevel.
    virtual void Draw();
    // Selection brackets (DrawMask 0x0008): colour 2 when Selected, 1 (erasing) else.
    virtual void DrawFocus();
    // The modal run: RunModalLoop (windows show and hide themselves around it).
    virtual uint16_t Execute();
    // Whether a modal run may end with the command. A dialog whose fields must hold
    // together refuses an OK here (telling the user why itself) and goes on
    // running; everything else accepts.
    virtual bool Valid(uint16_t command);
    // The event source: passed to the owner; the root of the tree answers.
    virtual void GetEvent(Event& event);
    virtual void GetEventShift(Event& event, uint8_t& shift);
    // As GetEvent but below the application's help handling.
    virtual void GetRawEvent(Event& event);
    virtual void MoveTo(int x, int y);
    virtual bool ContainsPoint(Point point) const;
    // Fetches events until one of `mask` or a mouse release; false for the release.
    virtual bool MouseEvent(Event& event, uint16_t mask);
    virtual void MoveBy(int dx, int dy);
    virtual uint8_t GetColor(int index) const;
    virtual void SetBounds(const Rect& bounds);
    // Sets or clears state bits; a shown, owned view repaints its selection part
    // (DrawMask 0x0008) when the flag is Selected.
    virtual void SetState(uint16_t flags, bool enable);
    virtual void EndModal(uint16_t command);
    // Posts an event upward: the root keeps it as the next event to return.
    virtual void PutEvent(Event& event);
    virtual void PutEventShift(Event& event, uint8_t shift);
    virtual void Select();
    virtual void Show();
    virtual void Hide();
    // The 15-byte stored form of Bounds, GrowMode, State, Options and HelpCtx. No
    // part of the program streams views; kept for completeness.
    virtual bool Load(std::span<const uint8_t> data);
    virtual void Store(std::vector<uint8_t>& out) const;
    virtual uint16_t GetHelpCtx();
    // Hooks for dialogs: copy settings into the controls before a run, and back
    // after it when the command is CmOK.
    virtual void LoadData();
    virtual void StoreData(uint16_t command);
    virtual bool IsLeftClickInside(const Event& event) const;

    // --- helpers ----------------------------------------------------------------------
    bool HasState(uint16_t flags) const { return (State & flags) != 0; }
    bool HasOption(uint16_t flags) const { return (Options & flags) != 0; }
    // DrawMask := mask; Draw.
    void DrawParts(uint16_t mask);
    // The kit's one modal loop: GetEvent and HandleEvent until EndState is set and
    // Valid accepts it (a refused end clears EndState and the loop goes on);
    // answers EndState. Every Execute runs its events through here.
    uint16_t RunModalLoop();

    // --- fields -----------------------------------------------------------------------
    Group* Owner = nullptr;
    View* Next = nullptr; // next sibling in the owner's ring
    Rect Bounds;          // absolute screen rectangle
    uint8_t GrowMode = 0;
    uint16_t State = InitialState;
    uint16_t Options = Selectable;
    uint16_t HelpCtx = 0;
    const ColourTable* Colours = &ViewColours;
    uint16_t EndState = 0; // the command that ends Execute; 0 while running
    uint16_t DrawMask = DmAll;
};
