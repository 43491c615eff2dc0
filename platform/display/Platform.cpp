// Start and stop of the platform as a whole.
//
// SIGINT, SIGTERM and SIGHUP (the terminal the program was started from closed):
// the handler only writes the signal number into a pipe; a watcher thread turns it
// into a quit request (Alt-X queued, QuitReason::Signal) that the application
// answers by ending every loop and cleaning up. A second signal (timeout sends
// two) changes nothing; a third ends the program at once, for a program that no
// longer answers.
#include "platform/display/Platform.h"

#include "platform/display/Display.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/PngWriter.h"
#include "platform/display/Speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int QuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct PlatformState {
    bool Running = false;
    bool AtExitRegistered = false;
    std::unique_ptr<Display> Screen;
    int SignalPipe[2] = {-1, -1};
    std::thread SignalWatcher;
    struct sigaction OldActions[std::size(QuitSignals)]{};
};

PlatformState& State()
{
    static PlatformState state;
    return state;
}

int signalPipeWrite = -1; // read by the signal handler: a plain int, set before it runs

#ifndef __EMSCRIPTEN__ // the browser sends no signals
volatile sig_atomic_t quitSignalCount = 0;
constexpr int SignalsBeforeForce = 3;

void OnQuitSignal(int signal)
{
    int saved = errno;
    quitSignalCount = quitSignalCount + 1;
    if (quitSignalCount >= SignalsBeforeForce) {
        ::signal(signal, SIG_DFL);
        raise(signal);
    }
    unsigned char byte = static_cast<unsigned char>(signal);
    if (signalPipeWrite >= 0) {
        ssize_t written = write(signalPipeWrite, &byte, 1);
        (void)written;
    }
    errno = saved;
}

void WatchSignals(int readFd)
{
    unsigned char byte = 0;
    for (;;) {
        ssize_t got = read(readFd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == 0)
            return; // 0: the platform stops
        Events().RequestQuit(QuitReason::Signal);
    }
}

#endif

void StartSignals(PlatformState& state)
{
#ifdef __EMSCRIPTEN__
    (void)state; // the browser sends no signals, and a page has no threads to watch them
#else
    if (pipe2(state.SignalPipe, O_CLOEXEC) != 0) {
        state.SignalPipe[0] = state.SignalPipe[1] = -1;
        return; // the default actions stay: a signal ends the program
    }
    signalPipeWrite = state.SignalPipe[1];
    state.SignalWatcher = std::thread(WatchSignals, state.SignalPipe[0]);
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(QuitSignals); ++i)
        sigaction(QuitSignals[i], &action, &state.OldActions[i]);
#endif
}

void StopSignals(PlatformState& state)
{
    if (state.SignalPipe[1] < 0)
        return;
    for (size_t i = 0; i < std::size(QuitSignals); ++i)
        sigaction(QuitSignals[i], &state.OldActions[i], nullptr);
    unsigned char stop = 0;
    ssize_t written = write(state.SignalPipe[1], &stop, 1);
    (void)written;
    if (state.SignalWatcher.joinable())
        state.SignalWatcher.join();
    signalPipeWrite = -1;
    close(state.SignalPipe[0]);
    close(state.SignalPipe[1]);
    state.SignalPipe[0] = state.SignalPipe[1] = -1;
}

void WriteScreenshotAtExit()
{
    const char* path = std::getenv("VEL52_SCREENSHOT");
    if (!path || !*path)
        return;
    if (!WritePng(Gfx().Screen(), path))
        std::fprintf(stderr, "Cannot write the screenshot %s\n", path);
}

void StopAtExit()
{
    Platform::Stop();
}

} // namespace

void Platform::Start()
{
    PlatformState& state = State();
    if (state.Running)
        return;
    // Everything Stop touches exists before the exit hook, so it runs before their end.
    EventDriver& events = Events();
    Graphics& graphics = Gfx();
    Speaker& speaker = TheSpeaker();

    const char* kind = std::getenv("VEL52_DISPLAY");
    state.Screen = CreateDisplay(kind ? kind : "");
    Display* screen = state.Screen.get();
    graphics.SetModeHook([screen](int width, int height) { return screen->OpenScreen(width, height); });
    events.AttachDisplay(screen);
    speaker.EnableAudio(std::strcmp(screen->Name(), "headless") != 0);
    StartSignals(state);
    state.Running = true;
    if (!state.AtExitRegistered) {
        state.AtExitRegistered = true;
        std::atexit(StopAtExit);
    }
}

void Platform::Stop()
{
    PlatformState& state = State();
    if (!state.Running)
        return;
    state.Running = false;
    WriteScreenshotAtExit();
    StopSignals(state);
    Events().AttachDisplay(nullptr);
    Gfx().SetModeHook(nullptr);
    TheSpeaker().EnableAudio(false);
    if (state.Screen)
        state.Screen->Close();
    state.Screen.reset();
#ifndef __EMSCRIPTEN__
    if (SDL_WasInit(0) != 0)
        SDL_Quit();
#endif
}

bool Platform::Running()
{
    return State().Running;
}

Display* Platform::Screen()
{
    return State().Screen.get();
}
