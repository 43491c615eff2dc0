// The display in an SDL window.
#include "platform/display/SdlDisplay.h"

#include "platform/display/Framebuffer.h"
#include "platform/display/Graphics.h"
#include "platform/display/PngWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Busy loops (a progress bar moving) are shown at about 60 frames a second.
constexpr auto MinimumFrameTime = std::chrono::milliseconds(16);
constexpr int LargestScale = 8;

} // namespace

int SdlDisplay::ScaleFromEnvironment()
{
    const char* text = std::getenv("VEL52_SCALE");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > LargestScale) {
        std::fprintf(stderr, "VEL52_SCALE=%s is not a whole number from 1 to 8; using the largest that fits.\n",
                     text);
        return 0;
    }
    return static_cast<int>(value);
}

int SdlDisplay::ScaleToFit(int width, int height, int spaceWidth, int spaceHeight)
{
    if (width <= 0 || height <= 0)
        return 1;
    return std::clamp(std::min(spaceWidth / width, spaceHeight / height), 1, LargestScale);
}

SdlDisplay::SdlDisplay() : forcedScale_(ScaleFromEnvironment())
{
    // The platform turns SIGINT, SIGTERM and SIGHUP into quit requests itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window surface in the X server's own memory, not a GL texture: SDL must
    // not put a renderer behind it (that would load libGL and, without a GPU, the
    // 50 MB of Mesa's software rasteriser).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A click that gives the window the focus also counts (SDL drops clicks that
    // come within a few milliseconds of the focus, which then depends on timing).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    eventsReady_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (eventsReady_)
        wakeEvent_ = SDL_RegisterEvents(1);
}

SdlDisplay::~SdlDisplay()
{
    Close();
    if (eventsReady_)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool SdlDisplay::StartVideo()
{
    if (videoReady_)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "No window: %s\n", SDL_GetError());
        return false;
    }
    // Without a desktop SDL falls back to drivers that show nobody anything (and
    // do not really wait): that is no screen, unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && std::strcmp(asked, driver) == 0)) {
        std::fprintf(stderr, "No window: no X11 or Wayland display (VEL52_DISPLAY=headless runs without one).\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    videoReady_ = true;
    return true;
}

// The scale a new window or a mode switch takes: VEL52_SCALE, else the largest
// whole one at which the window fits the desktop without its panels.
int SdlDisplay::WindowScale(int width, int height) const
{
    if (forcedScale_)
        return forcedScale_;
    SDL_Rect usable{};
    const int display = window_ ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0)
        return 2;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window_)
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    return ScaleToFit(width, height, usable.w - left - right, usable.h - top - bottom);
}

bool SdlDisplay::CreateWindow(int width, int height)
{
    scale_ = WindowScale(width, height);
    // No SDL_WINDOW_OPENGL: the window surface needs no GL context.
    window_ = SDL_CreateWindow("VEL52", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale_,
                               height * scale_, SDL_WINDOW_SHOWN);
    if (!window_) {
        std::fprintf(stderr, "No window: %s\n", SDL_GetError());
        return false;
    }
    ShrinkToDesktop(width, height);
    SDL_ShowCursor(SDL_DISABLE); // our own pointer is drawn inside the window
    SDL_StartTextInput();
    return true;
}

// The window manager's frame is known only once the window is shown: a window that
// does not fit with it takes the next smaller scale.
void SdlDisplay::ShrinkToDesktop(int width, int height)
{
    const int fitting = WindowScale(width, height);
    if (fitting >= scale_)
        return;
    scale_ = fitting;
    SDL_SetWindowSize(window_, width * scale_, height * scale_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool SdlDisplay::OpenScreen(int width, int height)
{
    if (!eventsReady_ || !StartVideo())
        return false;
    if (!window_) {
        if (!CreateWindow(width, height))
            return false;
    } else if (width != width_ || height != height_) {
        scale_ = WindowScale(width, height);
        if (!fullScreen_) {
            // Centred again: a window grown where it stood could reach off the screen.
            SDL_SetWindowSize(window_, width * scale_, height * scale_);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    width_ = width;
    height_ = height;
    dirty_ = true;
    if (!SDL_GetWindowSurface(window_)) {
        std::fprintf(stderr, "No window surface: %s\n", SDL_GetError());
        Close();
        return false;
    }
    return true;
}

void SdlDisplay::PumpInput()
{
    if (!eventsReady_)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Handle(event);
}

void SdlDisplay::WaitInput(int timeoutMs)
{
    if (!eventsReady_)
        return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs < 0 ? -1 : timeoutMs))
        Handle(event);
    PumpInput();
}

void SdlDisplay::Wake()
{
    if (!eventsReady_ || wakeEvent_ == static_cast<uint32_t>(-1))
        return;
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

void SdlDisplay::Handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        Events().RequestQuit(QuitReason::WindowClosed);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            keys_.Reset();
            Events().SetShiftState(keys_.ShiftState());
        }
        ShowAgain(event.window.event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        HandleKey(event);
        break;
    case SDL_MOUSEMOTION: {
        // In full screen the motion goes through the mouse speed (relative mode);
        // in a window the program's pointer stays under the system's. A vertical
        // pixel counts two mickeys, as the kit's ratio of 1 : 2 expects, so that
        // the normal speed follows the hand alike in both directions.
        if (SDL_GetRelativeMouseMode()) {
            Events().InjectMouseMotion(event.motion.xrel, 2 * event.motion.yrel);
            break;
        }
        int x = event.motion.x, y = event.motion.y;
        picture_.ToFramebuffer(x, y);
        Events().InjectMouse(buttons_, x, y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouseButton(event.button);
        break;
    default:
        break;
    }
}

void SdlDisplay::HandleKey(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN) {
        const SDL_Keysym& key = event.key.keysym;
        bool alt = (key.mod & KMOD_ALT) != 0;
        if (alt && (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER)) {
            if (!event.key.repeat)
                ToggleFullScreen();
            return; // the window's business, not the program's
        }
        if (key.scancode == SDL_SCANCODE_PRINTSCREEN) {
            if (!event.key.repeat)
                WriteNumberedScreenshot();
            return;
        }
    }
    for (const KeyMap::Key& key : keys_.Translate(event))
        Events().FeedKey(key.Code, key.Shift);
    Events().SetShiftState(keys_.ShiftState());
}

void SdlDisplay::HandleMouseButton(const SDL_MouseButtonEvent& button)
{
    uint8_t bit = button.button == SDL_BUTTON_LEFT ? 1 : button.button == SDL_BUTTON_RIGHT ? 2
        : button.button == SDL_BUTTON_MIDDLE ? 4 : 0;
    if (!bit)
        return;
    if (button.type == SDL_MOUSEBUTTONDOWN)
        buttons_ |= bit;
    else
        buttons_ &= static_cast<uint8_t>(~bit);
    if (SDL_GetRelativeMouseMode()) { // the position is the program's own
        Events().InjectMouse(buttons_, Events().MouseX(), Events().MouseY());
        return;
    }
    int x = button.x, y = button.y;
    picture_.ToFramebuffer(x, y);
    Events().InjectMouse(buttons_, x, y);
}

void SdlDisplay::ToggleFullScreen()
{
    if (!window_)
        return;
    fullScreen_ = !fullScreen_;
    if (SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        fullScreen_ = !fullScreen_;
    // Full screen: the system's pointer is hidden and held, and only its motion
    // moves the program's pointer, at the speed the preferences set.
    SDL_SetRelativeMouseMode(fullScreen_ ? SDL_TRUE : SDL_FALSE);
    dirty_ = true; // the surface is a new one, of another size

}

// vel52-001.png, vel52-002.png ... in the working directory; an existing file is
// never replaced.
void SdlDisplay::WriteNumberedScreenshot()
{
    for (int number = 1; number < 10000; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "vel52-%03d.png", number);
        if (access(name, F_OK) == 0)
            continue;
        if (!WritePng(Gfx().Screen(), name))
            std::fprintf(stderr, "Cannot write the screenshot %s\n", name);
        return;
    }
}

// A new surface (resized, full screen) is painted whole; so is a new palette.
bool SdlDisplay::Relayout(SDL_Surface* surface, const Framebuffer& screen)
{
    const bool moved = surface != picture_.Surface() || surface->w != surfaceWidth_ || surface->h != surfaceHeight_;
    if (moved || dirty_) {
        picture_.Layout(surface, screen.Width, screen.Height, scale_,
                        fullScreen_ ? WindowSurface::Fit::Largest : WindowSurface::Fit::Wanted);
        surfaceWidth_ = surface->w;
        surfaceHeight_ = surface->h;
    }
    const bool recoloured = picture_.MapColours(screen.Palette);
    return moved || recoloured;
}

// What the framebuffer changed since the last present, and where the pointer was
// and is when it moved or changed shape.
std::vector<PixelRect> SdlDisplay::RectsToShow(Framebuffer& screen, const Shown& now)
{
    std::vector<PixelRect> rects = screen.Changes.Take();
    if (dirty_)
        return {PixelRect{0, 0, screen.Width, screen.Height}};
    const Shown& before = shown_;
    const bool pointerChanged = now.PointerVisible != before.PointerVisible || now.Shape != before.Shape ||
                                now.X != before.X || now.Y != before.Y;
    if (pointerChanged) {
        if (before.PointerVisible)
            rects.push_back(WindowSurface::PointerBox(before.Shape, before.X, before.Y));
        if (now.PointerVisible)
            rects.push_back(WindowSurface::PointerBox(now.Shape, now.X, now.Y));
    }
    return rects;
}

void SdlDisplay::Present(bool urgent)
{
    if (!window_)
        return;
    Framebuffer& screen = Gfx().Screen();
    EventDriver& events = Events();
    Shown now{screen.Version, events.PointerVisible(), events.CurrentPointerShape(), events.MouseX(), events.MouseY()};
    if (now == shown_ && !dirty_ && !exposed_)
        return;
    auto time = std::chrono::steady_clock::now();
    if (!urgent && time - lastPresent_ < MinimumFrameTime)
        return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface)
        return;
    if (Relayout(surface, screen))
        dirty_ = true;
    if (dirty_)
        picture_.Clear();
    const std::vector<PixelRect> rects = RectsToShow(screen, now);
    picture_.Convert(screen, rects);
    if (now.PointerVisible && !rects.empty())
        picture_.DrawPointer(screen, now.Shape, now.X, now.Y);
    if (dirty_ || exposed_) {
        SDL_UpdateWindowSurface(window_);
    } else {
        const std::vector<SDL_Rect> shownRects = picture_.WindowRects(rects);
        if (!shownRects.empty())
            SDL_UpdateWindowSurfaceRects(window_, shownRects.data(), static_cast<int>(shownRects.size()));
    }
    shown_ = now;
    dirty_ = false;
    exposed_ = false;
    lastPresent_ = time;
}

// A resize needs a new conversion; an uncovered window only the surface again.
void SdlDisplay::ShowAgain(uint8_t windowEvent)
{
    switch (windowEvent) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        dirty_ = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        exposed_ = true;
        break;
    default:
        break;
    }
}

// Only while the pointer is over our window: we do not pull it away from others.
void SdlDisplay::WarpPointer(int x, int y)
{
    if (!window_ || !picture_.Surface() || SDL_GetMouseFocus() != window_ || SDL_GetRelativeMouseMode())
        return;
    picture_.ToWindow(x, y);
    SDL_WarpMouseInWindow(window_, x, y);
}

void SdlDisplay::Close()
{
    if (window_) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_); // and its surface
    }
    window_ = nullptr;
    picture_ = WindowSurface{};
    width_ = height_ = 0;
    surfaceWidth_ = surfaceHeight_ = 0;
    dirty_ = exposed_ = true;
    shown_ = Shown{};
    if (videoReady_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoReady_ = false;
    }
}
