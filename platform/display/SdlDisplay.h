// The display in an SDL window (the default): the framebuffer scaled by whole
// multiples (VEL52_SCALE, default the largest at which the window with its frame
// fits the usable desktop, see WindowPlacement) through its palette into the window
// surface, only the changed rectangles converted and presented, the mouse pointer
// drawn over it, keys through KeyMap, Alt-Enter for full screen (and back),
// PrintScreen for a numbered PNG, and the window's close button as a quit request.
// No renderer: without a GPU that would load a whole GL stack.
#pragma once

#include "platform/display/Display.h"
#include "platform/display/EventDriver.h"
#include "platform/display/KeyMap.h"
#include "platform/display/WindowPlacement.h"
#include "platform/display/WindowSurface.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <vector>

class SdlDisplay final : public Display {
public:
    SdlDisplay();
    ~SdlDisplay() override;

    const char* Name() const override { return "sdl"; }
    bool OpenScreen(int width, int height) override;
    void PumpInput() override;
    void WaitInput(int timeoutMs) override;
    void Wake() override;
    void Present(bool urgent) override;
    void WarpPointer(int x, int y) override;
    void Close() override;

    // VEL52_SCALE, 1-8; 0 when unset (or not a scale): the largest that fits.
    static int ScaleFromEnvironment();
    // The largest whole scale 1-8 at which a picture of width x height fits into
    // the space given (never below 1).
    static int ScaleToFit(int width, int height, int spaceWidth, int spaceHeight);
    // Motion of the system's pointer in screen pixels to picture pixels at that
    // scale; `rest` keeps what is less than a picture pixel for the next motion.
    static int ToPicturePixels(int screenPixels, int scale, int& rest);

private:
    // What the last presented picture showed.
    struct Shown {
        uint64_t Version = ~0ull;
        bool PointerVisible = false;
        PointerShape Shape = PointerShape::Arrow;
        int X = -1;
        int Y = -1;
        bool operator==(const Shown&) const = default;
    };

    // How a window goes onto the desktop: anew (a new picture size), or kept as
    // the user left it unless it is too large for the desktop or off it.
    enum class Placing : uint8_t { Anew, KeepIfItFits };
    // Who covers the display in full screen.
    enum class Cover : uint8_t { WindowManager, Window };

    bool StartVideo();
    bool CreateWindow(int width, int height);
    WindowPlacement Placement(int width, int height) const;
    WindowFrame CurrentFrame() const;
    void PlaceWindow(Placing how);
    void FitToFrame();
    void SayIfTooSmall(const WindowPlacement& place);
    void HandleWindowEvent(const SDL_WindowEvent& window);
    static int SDLCALL KeepGrabsOnly(void* self, SDL_Event* event);
    void HandleMouseMotion(const SDL_MouseMotionEvent& motion);
    void MouseDelivered(int oldX, int oldY, uint8_t oldButtons);
    void EnterFullScreen();
    void LeaveFullScreen();
    void PointerBackToWindow();
    bool Relayout(SDL_Surface* surface, const Framebuffer& screen);
    std::vector<PixelRect> RectsToShow(Framebuffer& screen, const Shown& now);
    void Handle(const SDL_Event& event);
    void HandleKey(const SDL_Event& event);
    void HandleMouseButton(const SDL_MouseButtonEvent& button);
    void ShowAgain(uint8_t windowEvent);
    void ToggleFullScreen();
    void WriteNumberedScreenshot();

    bool eventsReady_ = false;
    bool videoReady_ = false;
    uint32_t wakeEvent_ = 0;
    uint32_t grabEvent_ = static_cast<uint32_t>(-1); // another client took our input
    SDL_Window* window_ = nullptr;
    WindowSurface picture_;
    int width_ = 0; // of the framebuffer the window was made for
    int height_ = 0;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    int forcedScale_ = 0; // VEL52_SCALE, or 0
    int scale_ = 1;
    WindowFrame frame_;   // as last seen
    bool framed_ = false; // a window manager has put a frame around the window
    bool toldTooSmall_ = false;
    bool fullScreen_ = false;
    Cover cover_ = Cover::WindowManager;
    int windowedX_ = 0; // where the window was before it covered the display itself
    int windowedY_ = 0;
    int motionRestX_ = 0; // screen pixels of relative motion short of a picture pixel
    int motionRestY_ = 0;
    bool skipWarpMotion_ = false; // SDL's own warp as full screen ends
    bool dirty_ = true;           // the whole picture is converted again
    bool exposed_ = true;         // the whole surface is shown again
    uint8_t buttons_ = 0;
    Shown shown_;
    std::chrono::steady_clock::time_point lastPresent_{};
    KeyMap keys_;
};
