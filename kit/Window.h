// A movable group with a title bar, close/minimise/zoom icons, a resize grip, three
// size states and a saved background: Show keeps the screen pixels under the window
// (in memory, or in a temporary file when memory runs short) and Hide puts them
// back, so nothing behind a window is ever asked to repaint.
//
// Geometry, relative to Bounds (AX, AY)-(BX, BY):
//   title bar      AY .. AY+16, the client area starts at AY+16
//   close icon     (AX+2, AY+1)-(AX+16, AY+14)
//   minimise icon  (BX-34, AY+1)-(BX-20, AY+14)
//   zoom icon      (BX-16, AY+1)-(BX-2, AY+14)
//   resize grip    the 16 x 16 square ending at B
#pragma once

#include "kit/Group.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Window : public Group {
public:
    // Flags.
    static constexpr uint16_t Movable = 0x0001;
    static constexpr uint16_t Resizable = 0x0002;
    static constexpr uint16_t HasClose = 0x0004;
    static constexpr uint16_t HasZoom = 0x4000;
    static constexpr uint16_t HasMinimise = 0x8000;
    static constexpr uint16_t InitialFlags = 0xC007;

    // Icon parts for GetIconRect / DrawIcon (the same bits as the flags).
    static constexpr uint16_t IconClose = HasClose;
    static constexpr uint16_t IconMinimise = HasMinimise;
    static constexpr uint16_t IconZoom = HasZoom;

    // WindowOptions.
    // The desktop gives the window the standard window colours when opening it and
    // the dialog colours when executing it modally.
    static constexpr uint16_t StandardColours = 0x0001;
    static constexpr uint16_t KeepBackgroundInMemory = 0x0002; // never move it to a file
    static constexpr uint16_t EnterMeansOK = 0x0020;           // used by dialogs

    // BackgroundMode.
    static constexpr uint8_t BackgroundInMemory = 0;
    static constexpr uint8_t BackgroundInFile = 3; // sticky for the window's life

    // DragView modes.
    static constexpr int DragMove = 1;
    static constexpr int DragResize = 2;
    static constexpr int DragKeyboard = 3;

    static constexpr int MaxStrips = 12;
    static constexpr int MaxTitle = 80;
    static constexpr int TitleBarHeight = 16;

    // A saved strip of the background held in memory, charged to the heap simulation.
    class StripImage {
    public:
        explicit StripImage(size_t size);
        ~StripImage();
        StripImage(const StripImage&) = delete;
        StripImage& operator=(const StripImage&) = delete;
        bool Ok() const { return charged_; } // false: the heap could not hold it
        std::vector<uint8_t> Bytes;

    private:
        bool charged_;
    };

    Window(const Rect& bounds, const std::string& title);
    // Releases saved strips and deletes a temporary background file; a window is
    // normally hidden before it is destroyed.
    ~Window() override;

    // --- virtual operations added by Window -------------------------------------------
    virtual bool IsSelected() const;
    // Moves strips held in memory into a new temporary file (BackgroundMode 3).
    virtual void SwapOut();
    virtual void SetSizeState(uint8_t state);
    virtual void DragView(Event& event, int mode);
    // part: IconClose, IconMinimise or IconZoom; other parts leave rect unchanged.
    virtual void GetIconRect(uint16_t part, Rect& rect) const;
    // Normal rectangle := Bounds; iconic rectangle := (AX, AY)-(AX+150, AY+15).
    virtual void ResetRects();

    // --- overrides ------------------------------------------------------------------------
    void HandleEvent(Event& event) override;
    void Draw() override;
    uint16_t Execute() override;                 // ResetRects, Show, run, Hide
    void SetBounds(const Rect& bounds) override; // also makes the window normal-sized
    void Show() override;                        // saves the background, then paints
    void Hide() override;                        // puts the background back

    // --- non-virtual ------------------------------------------------------------------
    void DrawIcon(uint16_t part, bool pressed);
    // The remembered rectangle of a size state (1 iconic, 2 normal, 3 zoomed).
    Rect& SizeRect(uint8_t state) { return SizeRects[RectIndex(state)]; }
    bool HoldsBackground() const; // some strip is saved (in memory or in the file)

protected:
    // Paints the window's frame, title bar, icons and grip as Draw does, but laid out
    // over `frame` instead of Bounds; the icons take the standard geometry of the
    // header comment relative to `frame`. For windows whose body does not fill their
    // bounds.
    void DrawFrameIn(const Rect& frame);

public:
    // --- fields -----------------------------------------------------------------------
    std::array<std::unique_ptr<StripImage>, MaxStrips> Images; // nullptr when not in memory
    std::array<uint16_t, MaxStrips> ImageSizes{};              // 0 = unused strip
    std::array<Point, MaxStrips> ImageOrigins{};               // where each strip goes back
    std::string SwapFileName;                                  // empty when there is none
    uint8_t BackgroundMode = BackgroundInMemory;
    uint16_t WindowOptions = StandardColours;
    std::array<Rect, 3> SizeRects{}; // iconic, normal, zoomed
    std::string Title;               // at most 80 characters
    uint16_t Flags = InitialFlags;
    int MinWidth = 150;
    int MinHeight = 31;

private:
    static int RectIndex(uint8_t state);
    static int DragStep(int wanted, int lowest, int highest);
    bool SaveBackground();
    void ReleaseBackground();
    // The standard icon rectangle of `part` within `frame`; empty for other parts.
    static Rect IconRectIn(const Rect& frame, uint16_t part);
    void DrawIconAt(uint16_t part, const Rect& rect, bool pressed);
    void DrawClientBevel(const Rect& frame);
    void DrawTitle(const Rect& frame);
    void DrawGrip(const Rect& frame);
    bool TrackIcon(Event& event, uint16_t part);
    void ClickIcon(uint16_t part);
    uint16_t IconUnder(Point where) const;
    Rect TitleBarRect() const;
    Rect GripRect() const;
    bool CanMove() const;
    void ToggleZoom(Event& event);
    void PostClose(Event& event);
    void HandleKey(Event& event);
    void HandleMouseDown(Event& event);
    void PressIcon(Event& event, uint16_t part);
    void DrawOutline();
    static bool IsDragInput(const Event& event, bool keyboard);
    static Point KeyboardTarget(uint16_t keyCode, Point last);
    static bool EndsDrag(const Event& event, bool keyboard);
    Point StepTowards(Point target, Point last, bool resize, const Rect& limits);
    void FinishDrag(const Rect& old);
};
