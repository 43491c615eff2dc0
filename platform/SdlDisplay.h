// The display in an SDL window (the default): the framebuffer scaled by whole
// multiples (VEL52_SCALE, default 2, nearest neighbour) through the EGA palette, the
// mouse pointer drawn over it, keys through KeyMap, Alt-Enter for full screen,
// PrintScreen for a numbered PNG, and the window's close button as a quit request.
#pragma once

#include "platform/Display.h"
#include "platform/EventDriver.h"
#include "platform/KeyMap.h"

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

    static int ScaleFromEnvironment();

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

    bool StartVideo();
    bool MakeTexture(int width, int height);
    void Handle(const SDL_Event& event);
    void HandleKey(const SDL_Event& event);
    void HandleMouseButton(const SDL_MouseButtonEvent& button);
    void ToggleFullScreen();
    void WriteNumberedScreenshot();
    void DrawPointer(const Shown& shown);

    bool eventsReady_ = false;
    bool videoReady_ = false;
    uint32_t wakeEvent_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int scale_ = 2;
    bool fullScreen_ = false;
    bool dirty_ = true;
    uint8_t buttons_ = 0;
    std::vector<uint32_t> pixels_;
    Shown shown_;
    std::chrono::steady_clock::time_point lastPresent_{};
    KeyMap keys_;
};
