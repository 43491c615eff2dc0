// The display in an SDL window.
#include "platform/display/SdlDisplay.h"

#include "platform/display/Framebuffer.h"
#include "platform/display/Graphics.h"
#include "platform/display/PngWriter.h"
#include "platform/display/SystemGrab.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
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
    // Digits alone: no blank, sign or anything after them.
    const char* last = text + std::strlen(text);
    int value = 0;
    auto [end, error] = std::from_chars(text, last, value);
    if (error != std::errc() || end != last || value < 1 || value > LargestScale) {
        std::fprintf(stderr, "VEL52_SCALE=%s is not a whole number from 1 to 8; using the largest that fits.\n", text);
        return 0;
    }
    return value;
}

int SdlDisplay::ScaleToFit(int width, int height, int spaceWidth, int spaceHeight)
{
    return WindowPlacement::ScaleToFit(width, height, spaceWidth, spaceHeight);
}

int SdlDisplay::ToPicturePixels(int screenPixels, int scale, int& rest)
{
    const int total = rest + screenPixels;
    const int pixels = total / std::max(scale, 1);
    rest = total - pixels * std::max(scale, 1);
    return pixels;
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

// Where a window for width x height goes: the usable desktop of the window's
// display (without panels) less the frame last seen around the window.
WindowPlacement SdlDisplay::Placement(int width, int height) const
{
    SDL_Rect usable{};
    const int display = window_ ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 && SDL_GetDisplayBounds(display, &usable) != 0)
        usable = SDL_Rect{0, 0, 2 * width, 2 * height}; // a desktop nobody describes: scale 2
    return WindowPlacement::Choose(width, height, ScreenArea{usable.x, usable.y, usable.w, usable.h}, frame_,
                                   forcedScale_);
}

WindowFrame SdlDisplay::CurrentFrame() const
{
    WindowFrame frame;
    if (!window_ || SDL_GetWindowBordersSize(window_, &frame.Top, &frame.Left, &frame.Bottom, &frame.Right) != 0)
        return WindowFrame{};
    return frame;
}

// The frame is not known before the window manager has taken the window (see
// FitToFrame): the first guess is a window without one.
bool SdlDisplay::CreateWindow(int width, int height)
{
    const WindowPlacement place = Placement(width, height);
    scale_ = place.Scale;
    // No SDL_WINDOW_OPENGL: the window surface needs no GL context.
    window_ = SDL_CreateWindow("VEL52", place.X, place.Y, width * scale_, height * scale_, SDL_WINDOW_SHOWN);
    if (!window_) {
        std::fprintf(stderr, "No window: %s\n", SDL_GetError());
        return false;
    }
    SayIfTooSmall(place);
    // The X events of grabs, which SDL does not report itself (see SystemGrab).
    grabEvent_ = SDL_RegisterEvents(1);
    if (grabEvent_ != static_cast<uint32_t>(-1)) {
        SDL_SetEventFilter(&SdlDisplay::KeepGrabsOnly, this);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    SDL_ShowCursor(SDL_DISABLE); // our own pointer is drawn inside the window
    SDL_StartTextInput();
    return true;
}

// A new picture size is placed anew; otherwise the window stays where the user (or
// the window manager) put it, unless it is now too large for the desktop (it then
// takes a smaller scale) or reaches off it.
void SdlDisplay::PlaceWindow(Placing how)
{
    const WindowPlacement place = Placement(width_, height_);
    SayIfTooSmall(place);
    const bool rescale = how == Placing::Anew ? place.Scale != scale_ : place.Scale < scale_;
    if (rescale) {
        scale_ = place.Scale;
        SDL_SetWindowSize(window_, width_ * scale_, height_ * scale_);
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    if (how == Placing::Anew || rescale || !place.OnDesktop(x, y, width_ * scale_, height_ * scale_))
        SDL_SetWindowPosition(window_, place.X, place.Y);
}

// The window manager's frame is known once it has taken the window, from its first
// window event on: a window that does not fit with it takes a smaller scale and
// goes back onto the desktop. A frame that changes later (the window manager
// changed) is looked at again; a window without a frame has no window manager.
void SdlDisplay::FitToFrame()
{
    if (!window_ || fullScreen_ || width_ == 0)
        return;
    const WindowFrame frame = CurrentFrame();
    if (frame == frame_)
        return;
    frame_ = frame;
    if (!frame.Empty())
        framed_ = true;
    PlaceWindow(Placing::KeepIfItFits);
}

// Better said than a status line off the screen without a word: once, on standard
// error and in the window's title.
void SdlDisplay::SayIfTooSmall(const WindowPlacement& place)
{
    if (!place.DesktopTooSmall || toldTooSmall_ || !window_)
        return;
    toldTooSmall_ = true;
    const int width = place.Usable.Width - place.Frame.Left - place.Frame.Right;
    const int height = place.Usable.Height - place.Frame.Top - place.Frame.Bottom;
    std::fprintf(stderr,
                 "The desktop has room for %d x %d pixels, less than the screen's %d x %d: "
                 "its right and lower parts (the status line) are off the desktop.\n",
                 width, height, width_, height_);
    const std::string title =
        "VEL52 - the desktop is smaller than " + std::to_string(width_) + " x " + std::to_string(height_);
    SDL_SetWindowTitle(window_, title.c_str());
}

bool SdlDisplay::OpenScreen(int width, int height)
{
    if (!eventsReady_ || !StartVideo())
        return false;
    if (!window_) {
        width_ = width;
        height_ = height;
        if (!CreateWindow(width, height))
            return false;
    } else if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        // Centred again: a window grown where it stood could reach off the screen.
        // In full screen only the scale to come back to changes.
        if (fullScreen_)
            scale_ = Placement(width, height).Scale;
        else
            PlaceWindow(Placing::Anew);
    }
    dirty_ = true;
    if (!SDL_GetWindowSurface(window_)) {
        std::fprintf(stderr, "No window surface: %s\n", SDL_GetError());
        Close();
        return false;
    }
    return true;
}

// A window the system uncovered, restored, resized or focused is painted again
// here, at once: whatever the program waits for (the user, the line, a pause),
// something pumps the window's events, and the picture must not wait for input.
void SdlDisplay::PumpInput()
{
    if (!eventsReady_)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Handle(event);
    if (dirty_ || exposed_)
        Present(true);
}

void SdlDisplay::WaitInput(int timeoutMs)
{
    if (!eventsReady_) {
        // No events to wait for: the wait is a sleep, never a loop of returns.
        if (timeoutMs > 0)
            SDL_Delay(static_cast<uint32_t>(timeoutMs));
        return;
    }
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
    case SDL_QUIT: Events().RequestQuit(QuitReason::WindowClosed); break;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        ShowAgain(event.window.event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: HandleKey(event); break;
    case SDL_MOUSEMOTION: HandleMouseMotion(event.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: HandleMouseButton(event.button); break;
    default:
        if (event.type == grabEvent_)
            keys_.Interrupt();
        break;
    }
}

// The window system's messages come through here as SDL takes them in: a grab
// that takes our input becomes an event of ours, in its place among the others
// (the Alt press before it must come first); all the others go. Queued, every X
// event would wake the waits, our own presents' among them.
int SdlDisplay::KeepGrabsOnly(void* self, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT)
        return 1;
    if (!event->syswm.msg || !SystemGrab::TakesOurInput(*event->syswm.msg))
        return 0;
    SDL_Event grab{};
    grab.type = static_cast<SdlDisplay*>(self)->grabEvent_;
    *event = grab;
    return 1;
}

// The keyboard going and coming tells the key map of the Alt it leaves held or
// finds held (a switch to another window); the first events also bring the frame.
void SdlDisplay::HandleWindowEvent(const SDL_WindowEvent& window)
{
    if (window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        keys_.Reset();
        Events().SetShiftState(keys_.ProgramShiftState());
    } else if (window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        keys_.FocusGained(static_cast<uint16_t>(SDL_GetModState()));
    }
    FitToFrame();
}

void SdlDisplay::HandleKey(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN) {
        const SDL_Keysym& key = event.key.keysym;
        bool alt = (key.mod & KMOD_ALT) != 0;
        if (alt && (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER)) {
            keys_.TakenByWindow(event); // the Alt with it opens no menu
            if (!event.key.repeat)
                ToggleFullScreen();
            return; // the window's business, not the program's
        }
        if (key.scancode == SDL_SCANCODE_PRINTSCREEN) {
            keys_.TakenByWindow(event);
            if (!event.key.repeat)
                WriteNumberedScreenshot();
            return;
        }
    }
    for (const KeyMap::Key& key : keys_.Translate(event))
        Events().FeedKey(key.Code, key.Shift);
    Events().SetShiftState(keys_.ProgramShiftState());
}

// In full screen the motion goes through the mouse speed (relative mode); in a
// window the program's pointer stays under the system's. The relative motion comes
// in screen pixels and is counted in picture pixels, so that at normal speed the
// pointer follows the hand as the desktop's does, at every scale. A vertical pixel
// counts two mickeys, as the kit's ratio of 1 : 2 expects, so that the normal
// speed follows the hand alike in both directions.
void SdlDisplay::HandleMouseMotion(const SDL_MouseMotionEvent& motion)
{
    EventDriver& events = Events();
    const int oldX = events.MouseX(), oldY = events.MouseY();
    if (skipWarpMotion_ && !SDL_GetRelativeMouseMode()) {
        skipWarpMotion_ = false;
        return;
    }
    if (SDL_GetRelativeMouseMode()) {
        const int dx = ToPicturePixels(motion.xrel, picture_.Scale(), motionRestX_);
        const int dy = ToPicturePixels(motion.yrel, picture_.Scale(), motionRestY_);
        events.InjectMouseMotion(dx, 2 * dy);
    } else {
        int x = motion.x, y = motion.y;
        picture_.ToFramebuffer(x, y);
        events.InjectMouse(buttons_, x, y);
    }
    MouseDelivered(oldX, oldY, buttons_);
}

// A mouse event the program will see carries the shift byte of now (KeyMap).
void SdlDisplay::MouseDelivered(int oldX, int oldY, uint8_t oldButtons)
{
    EventDriver& events = Events();
    if (events.MouseX() == oldX && events.MouseY() == oldY && events.MouseButtons() == oldButtons)
        return;
    keys_.InputDelivered();
    events.SetShiftState(keys_.ProgramShiftState());
}

void SdlDisplay::HandleMouseButton(const SDL_MouseButtonEvent& button)
{
    uint8_t bit = button.button == SDL_BUTTON_LEFT     ? 1
                  : button.button == SDL_BUTTON_RIGHT  ? 2
                  : button.button == SDL_BUTTON_MIDDLE ? 4
                                                       : 0;
    if (!bit)
        return;
    const uint8_t oldButtons = buttons_;
    if (button.type == SDL_MOUSEBUTTONDOWN) {
        buttons_ |= bit;
        keys_.Interrupt();
    } else {
        buttons_ &= static_cast<uint8_t>(~bit);
    }
    EventDriver& events = Events();
    const int oldX = events.MouseX(), oldY = events.MouseY();
    int x = button.x, y = button.y;
    if (SDL_GetRelativeMouseMode()) { // the position is the program's own
        x = oldX;
        y = oldY;
    } else {
        picture_.ToFramebuffer(x, y);
    }
    events.InjectMouse(buttons_, x, y);
    MouseDelivered(oldX, oldY, oldButtons);
}

void SdlDisplay::ToggleFullScreen()
{
    if (!window_)
        return;
    if (fullScreen_)
        LeaveFullScreen();
    else
        EnterFullScreen();
    // Full screen: the system's pointer is hidden and held, and only its motion
    // moves the program's pointer, at the speed the preferences set.
    motionRestX_ = motionRestY_ = 0;
    SDL_SetRelativeMouseMode(fullScreen_ ? SDL_TRUE : SDL_FALSE);
    dirty_ = true; // the surface is a new one, of another size
    if (!fullScreen_)
        PointerBackToWindow();
}

// The system's pointer, let go, comes back where the program's pointer stands on
// the picture, in the window it has again: the pointer does not jump, and the
// next motion moves it from there. SDL has put it back where it reckoned it was
// before this: the motion that comes of that goes unheard, or the program's
// pointer would go there and back between two of the program's looks, and the
// program would take the Alt of Alt-Enter, kept held for it, for a lone Alt.
void SdlDisplay::PointerBackToWindow()
{
    const int x = Events().MouseX() * scale_ + scale_ / 2;
    const int y = Events().MouseY() * scale_ + scale_ / 2;
    SDL_WarpMouseInWindow(window_, x, y);
    skipWarpMotion_ = true;
}

// Full screen is the window manager's to give (SDL asks it for the state). Without
// a window manager nobody answers: the window would stay as it is while SDL takes
// it for the display's size, and the picture would be laid out for a surface the
// window does not show. There the window covers the display itself, which the X
// server grants at once when no window manager stands between. A window on X11
// that has never had a frame is taken for one that no window manager looks after.
void SdlDisplay::EnterFullScreen()
{
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool managed = framed_ || !driver || std::strcmp(driver, "x11") != 0;
    if (managed) {
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return;
        cover_ = Cover::WindowManager;
    } else {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &bounds) != 0)
            return;
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        SDL_RaiseWindow(window_);
        cover_ = Cover::Window;
    }
    fullScreen_ = true;
}

// Back at the scale of the picture now shown (a mode switch in full screen may
// have changed it), where the window was.
void SdlDisplay::LeaveFullScreen()
{
    if (cover_ == Cover::WindowManager)
        SDL_SetWindowFullscreen(window_, 0);
    fullScreen_ = false;
    SDL_SetWindowSize(window_, width_ * scale_, height_ * scale_);
    // A window manager puts the window back where it likes, and on a busy
    // machine only after the size has changed: the window goes back where it was.
    SDL_SetWindowPosition(window_, windowedX_, windowedY_);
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
// A window that gets the focus is shown whole as well: a window manager may have
// drawn over it (a switcher, a frame) without an expose of its own.
void SdlDisplay::ShowAgain(uint8_t windowEvent)
{
    switch (windowEvent) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED: dirty_ = true; break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_FOCUS_GAINED: exposed_ = true; break;
    default: break;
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
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
        SDL_SetEventFilter(nullptr, nullptr);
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
