// Covering and uncovering the program's window through Xlib, and watching the screen.
#include "bench/window/ExposeProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Where the program's picture is looked at: a square in its window, away from the
// middle where the pointer may stand.
constexpr int SampleOffset = 40;
// The square spans pixels 40 to 55 of the window in both directions, 256 values in one sample.
constexpr int SampleSize = 16;
constexpr unsigned long CoverPixel = 0xFF00FF;

} // namespace

// SampleX and SampleY are root window coordinates, because Sample reads the screen and not the
// program's own window; that is how a window lying on top shows up in it.
struct ExposeProbe::Impl {
    ::Display* X = nullptr;
    Window Program = 0;
    int SampleX = 0;
    int SampleY = 0;
    std::vector<unsigned long> Picture; // the sample as the program shows it

    Window Root() const { return DefaultRootWindow(X); }

    // Searches depth first, a window before its own children, and returns the first match, or 0
    // when there is none. The recursion is needed because the titled window need not be a direct
    // child of the root.
    Window Find(Window under, const std::string& title) const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(X, under, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(X, children[i], &name) && name) {
                // A window that has the title but is not yet viewable is passed over, so the
                // caller's retry can wait for it to be mapped.
                if (title == name && XGetWindowAttributes(X, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
            if (!found)
                found = Find(children[i], title);
        }
        if (children)
            XFree(children);
        return found;
    }

    // Returns the pixels row by row, or an empty vector when the server gives no image.
    std::vector<unsigned long> Sample() const
    {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(X, Root(), SampleX, SampleY, SampleSize, SampleSize, AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        for (int y = 0; y < SampleSize; ++y)
            for (int x = 0; x < SampleSize; ++x)
                pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    }
};

ExposeProbe::ExposeProbe() : impl_(std::make_unique<Impl>()) {}

ExposeProbe::~ExposeProbe()
{
    if (impl_->X)
        XCloseDisplay(impl_->X);
}

bool ExposeProbe::Find(const std::string& display, const std::string& title, int limitMs)
{
    impl_->X = XOpenDisplay(display.c_str());
    if (!impl_->X)
        return false;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limitMs);
    // The tree is searched once even with a limit of 0; after that it is searched again every 20
    // ms.
    while (!(impl_->Program = impl_->Find(impl_->Root(), title)) && SteadyClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!impl_->Program)
        return false;
    Window child = 0;
    XTranslateCoordinates(impl_->X, impl_->Program, impl_->Root(), SampleOffset, SampleOffset, &impl_->SampleX,
                          &impl_->SampleY, &child);
    // Every later measurement compares with this one sample, so the program must already show its
    // final picture here and keep it unchanged.
    impl_->Picture = impl_->Sample();
    return !impl_->Picture.empty();
}

// Needs an earlier Find that returned true, for the connection, the window and the reference
// picture.
double ExposeProbe::UncoverToRepaintMs(int limitMs)
{
    XSetWindowAttributes attributes{};
    // Keeps a window manager from moving or framing the cover, so it lies exactly over the
    // program's window.
    attributes.override_redirect = True;
    attributes.background_pixel = CoverPixel;
    XWindowAttributes program{};
    XGetWindowAttributes(impl_->X, impl_->Program, &program);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(impl_->X, impl_->Program, impl_->Root(), 0, 0, &x, &y, &child);
    const Window cover = XCreateWindow(impl_->X, impl_->Root(), x, y, static_cast<unsigned>(program.width),
                                       static_cast<unsigned>(program.height), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(impl_->X, cover);
    // Without this the requests could stay in Xlib's buffer during the sleep.
    XSync(impl_->X, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the program sees it covered
    const auto start = SteadyClock::now();
    XDestroyWindow(impl_->X, cover);
    XSync(impl_->X, False);
    // Sampling the screen is what is measured: each look is one round trip to the
    // server, a fraction of a millisecond.
    const auto deadline = start + std::chrono::milliseconds(limitMs);
    // A failed sample is empty and so never equals the picture; it counts as not yet repainted.
    while (impl_->Sample() != impl_->Picture) {
        if (SteadyClock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}
