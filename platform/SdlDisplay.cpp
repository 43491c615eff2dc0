// The display in an SDL window.
#include "platform/SdlDisplay.h"

#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/PngWriter.h"
#include "platform/PointerShapes.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Busy loops (a progress bar moving) are shown at about 60 frames a second.
constexpr auto MinimumFrameTime = std::chrono::milliseconds(16);

uint32_t Argb(uint8_t colour)
{
    return 0xFF000000u | EgaPalette[colour & 15];
}

} // namespace

int SdlDisplay::ScaleFromEnvironment()
{
    const char* text = std::getenv("VEL52_SCALE");
    if (!text || !*text)
        return 2;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 8) {
        std::fprintf(stderr, "VEL52_SCALE=%s is not a whole number from 1 to 8; using 2.\n", text);
        return 2;
    }
    return static_cast<int>(value);
}

SdlDisplay::SdlDisplay() : scale_(ScaleFromEnvironment())
{
    // The platform turns SIGINT and SIGTERM into quit requests itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    setenv("LP_NUM_THREADS", "0", 0); // Mesa's software renderer needs no thread pool
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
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

bool SdlDisplay::MakeTexture(int width, int height)
{
    if (texture_)
        SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_)
        return false;
    SDL_RenderSetLogicalSize(renderer_, width, height); // mouse positions come in framebuffer pixels
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * height, Argb(0));
    dirty_ = true;
    return true;
}

bool SdlDisplay::OpenScreen(int width, int height)
{
    if (!eventsReady_ || !StartVideo())
        return false;
    if (!window_) {
        window_ = SDL_CreateWindow("VEL52", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale_,
                                   height * scale_, SDL_WINDOW_SHOWN);
        if (!window_) {
            std::fprintf(stderr, "No window: %s\n", SDL_GetError());
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_)
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            std::fprintf(stderr, "No renderer: %s\n", SDL_GetError());
            Close();
            return false;
        }
        SDL_ShowCursor(SDL_DISABLE); // our own pointer is drawn inside the window
        SDL_StartTextInput();
    } else if (width != width_ || height != height_) {
        if (!fullScreen_)
            SDL_SetWindowSize(window_, width * scale_, height * scale_);
    }
    if ((width != width_ || height != height_ || !texture_) && !MakeTexture(width, height)) {
        std::fprintf(stderr, "No texture: %s\n", SDL_GetError());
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
        dirty_ = true; // exposed, resized, restored: show the picture again
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        HandleKey(event);
        break;
    case SDL_MOUSEMOTION:
        // In full screen the motion goes through the mouse speed (relative mode);
        // in a window the program's pointer stays under the system's. A vertical
        // pixel counts two mickeys, as the kit's ratio of 1 : 2 expects, so that
        // the normal speed follows the hand alike in both directions.
        if (SDL_GetRelativeMouseMode())
            Events().InjectMouseMotion(event.motion.xrel, 2 * event.motion.yrel);
        else
            Events().InjectMouse(buttons_, event.motion.x, event.motion.y);
        break;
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
    if (SDL_GetRelativeMouseMode()) // the position is the program's own
        Events().InjectMouse(buttons_, Events().MouseX(), Events().MouseY());
    else
        Events().InjectMouse(buttons_, button.x, button.y);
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
    dirty_ = true;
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

void SdlDisplay::Present(bool urgent)
{
    if (!renderer_ || !texture_)
        return;
    const Framebuffer& screen = Gfx().Screen();
    EventDriver& events = Events();
    Shown now{screen.Version, events.PointerVisible(), events.CurrentPointerShape(), events.MouseX(), events.MouseY()};
    if (now == shown_ && !dirty_)
        return;
    auto time = std::chrono::steady_clock::now();
    if (!urgent && time - lastPresent_ < MinimumFrameTime)
        return;
    if ((screen.Width != width_ || screen.Height != height_) && !MakeTexture(screen.Width, screen.Height))
        return;
    for (size_t i = 0; i < pixels_.size() && i < screen.Pixels.size(); ++i)
        pixels_[i] = Argb(screen.Pixels[i]);
    if (now.PointerVisible)
        DrawPointer(now);
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), width_ * static_cast<int>(sizeof(uint32_t)));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    shown_ = now;
    dirty_ = false;
    lastPresent_ = time;
}

// Over the converted picture only: the framebuffer never holds the pointer.
void SdlDisplay::DrawPointer(const Shown& shown)
{
    const PointerImage& image = PointerShapes::Image(shown.Shape);
    const Framebuffer& screen = Gfx().Screen();
    for (int row = 0; row < 16; ++row) {
        int y = shown.Y - image.HotY + row;
        if (y < 0 || y >= height_)
            continue;
        for (int column = 0; column < 16; ++column) {
            int x = shown.X - image.HotX + column;
            if (x < 0 || x >= width_)
                continue;
            int colour = PointerShapes::Colour(image, column, row, screen.At(x, y));
            if (colour >= 0)
                pixels_[static_cast<size_t>(y) * width_ + x] = Argb(static_cast<uint8_t>(colour));
        }
    }
}

// Only while the pointer is over our window: we do not pull it away from others.
void SdlDisplay::WarpPointer(int x, int y)
{
    if (!window_ || !renderer_ || SDL_GetMouseFocus() != window_ || SDL_GetRelativeMouseMode())
        return;
    int windowX = 0, windowY = 0;
    SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, &windowX, &windowY);
    SDL_WarpMouseInWindow(window_, windowX, windowY);
}

void SdlDisplay::Close()
{
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    width_ = height_ = 0;
    if (videoReady_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoReady_ = false;
    }
}
