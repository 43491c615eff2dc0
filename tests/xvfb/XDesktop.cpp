// The test's X desktop through Xlib, and the program under test as a child process.
#include "tests/xvfb/XDesktop.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/VirtualXServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <unistd.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace {

// Upper bounds in milliseconds, not fixed delays: Start goes on as soon as the server or the
// window manager is ready and reports a problem only once the bound has passed.
constexpr int ServerStartLimitMs = 20000;
constexpr int ManagerStartLimitMs = 10000;

using testsupport::OnPath;

// The environment of this process with DISPLAY (and the given names) replaced.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& set, bool dropProgramSettings)
{
    // ChildProgram::Start passes true, so the program under test does not take over settings from
    // the environment the tests happen to run in; openbox and the tools of Run pass false.
    return testsupport::EnvironmentWith(set, dropProgramSettings ? std::vector<std::string>{"VEL52_"}
                                                                 : std::vector<std::string>{});
}

// 0xRRGGBB from a pixel of the image's visual.
uint32_t Rgb(const XImage* image, unsigned long pixel)
{
    const auto channel = [pixel](unsigned long mask) {
        // An image without a mask for this channel counts as 0; the search for the lowest set bit
        // below would otherwise never find one.
        if (mask == 0)
            return 0u;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const unsigned long value = (pixel & mask) >> shift;
        const unsigned long top = mask >> shift;
        // Scales the channel to 0..255 whatever its width. With mask F800h the shift is 11 and top
        // is 31, so a value of 31 gives 255 and 16 gives 131; an 8-bit channel comes out
        // unchanged.
        return static_cast<unsigned>(value * 255 / top);
    };
    return channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
}

} // namespace

// --- pictures -------------------------------------------------------------------------

ScreenPicture ScreenPicture::Rows(int top, int bottom) const
{
    ScreenPicture part;
    if (Empty())
        return part;
    // Both ends are clamped to the picture: of 10 rows, Rows(-3, 20) gives all 10 and Rows(8, 20)
    // gives the last 2. A bottom above the top gives height 0 and no pixels, but the width is
    // kept.
    top = std::max(top, 0);
    bottom = std::min(bottom, Height - 1);
    part.Width = Width;
    part.Height = std::max(0, bottom - top + 1);
    part.Pixels.assign(Pixels.begin() + static_cast<ptrdiff_t>(top) * Width,
                       Pixels.begin() + static_cast<ptrdiff_t>(top + part.Height) * Width);
    return part;
}

bool ScreenPicture::WritePng(const std::string& path) const
{
    if (Empty())
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(Pixels.size() * 3);
    for (uint32_t p : Pixels) {
        // PNG_FORMAT_RGB wants the bytes in the order red, green, blue, so 123456h is stored as
        // 12h, 34h, 56h.
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(Width);
    image.height = static_cast<png_uint_32>(Height);
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that the rows follow each other without padding, which is
    // how the loop above packed them.
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

// --- the desktop ------------------------------------------------------------------------

struct XDesktop::Impl {
    testsupport::VirtualXServer Server;
    testsupport::ChildProcess Manager;
    ::Display* X = nullptr;
    // 0 means that nothing is covered. Cover and Uncover keep this up to date, so there is at most
    // one cover at a time.
    Window CoverWindow = 0;

    Window Root() const { return DefaultRootWindow(X); }

    Atom AtomNamed(const char* name) const { return XInternAtom(X, name, False); }

    // IsViewable needs the window and all its ancestors to be mapped, so a program's window that
    // is still mapped inside an unmapped frame does not count. Minimise and Restore wait on this.
    bool Viewable(Window window) const
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(X, window, &attributes) && attributes.map_state == IsViewable;
    }

    // Searches the window tree depth first, because a window manager puts the program's window
    // inside a frame of its own and it is then no direct child of the root. Returns 0 when no
    // viewable window has exactly this title.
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
            if (XFetchName(X, children[i], &name) && name) {
                // A window with the right title that is not viewable does not end the search; its
                // children and the windows after it are still looked at.
                if (title == name && Viewable(children[i]))
                    found = children[i];
                XFree(name);
            }
            if (!found)
                found = Find(children[i], title);
        }
        // Xlib allocates the list of children and the caller frees it. The loop stops through its
        // condition rather than by a return, so this is reached after a match too.
        if (children)
            XFree(children);
        return found;
    }

    bool ManagerRunning() const
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(X, Root(), AtomNamed("_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW,
                                              &type, &format, &items, &left, &data);
        // A property that is absent or of another type also gives Success, only with no items, so
        // the status alone would not show that a manager is there.
        const bool there = status == Success && items == 1;
        if (data)
            XFree(data);
        return there;
    }

    void SendToRoot(Window window, Atom message, long first)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = message;
        event.xclient.format = 32;
        event.xclient.data.l[0] = first;
        event.xclient.data.l[1] = CurrentTime;
        // The substructure masks on the root are how a request reaches the window manager, which
        // is the client that selects redirection there.
        XSendEvent(X, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(X, False);
    }
};

// Only the state is allocated; there is no connection until Start. Constructor and destructor are
// defined in this file because Impl is an incomplete type in the header.
XDesktop::XDesktop() : impl_(std::make_unique<Impl>()) {}

XDesktop::~XDesktop()
{
    // The order matters: the cover is removed while the connection is open, and the manager,
    // itself a client of the server, ends before the server does. After a failed Start there is no
    // cover and perhaps no connection, which the checks allow for.
    Uncover();
    if (impl_->X)
        XCloseDisplay(impl_->X);
    impl_->Manager.Stop();
    impl_->Server.Stop();
}

bool XDesktop::Available(Manager manager)
{
    // openbox is asked for only when the test wants a manager, so tests without one can run where
    // it is not installed.
    return OnPath("Xvfb") && OnPath("xdotool") && (manager == Manager::Absent || OnPath("openbox"));
}

bool XDesktop::Start(Manager manager)
{
    if (!impl_->Server.Start("1024x768x24", std::chrono::milliseconds(ServerStartLimitMs))) {
        problem_ = "Xvfb did not start";
        return false;
    }
    display_ = impl_->Server.Display();
    impl_->X = XOpenDisplay(display_.c_str());
    if (!impl_->X) {
        problem_ = "no connection to " + display_;
        return false;
    }
    if (manager == Manager::Absent)
        return true;

    using testsupport::ChildStream;
    impl_->Manager = testsupport::ChildProcess({"openbox", "--sm-disable"},
                                               testsupport::ChildOptions()
                                                   .Environment(ChildEnvironment({{"DISPLAY", display_}}, false))
                                                   .Out(ChildStream::Null())
                                                   .Err(ChildStream::Null()));
    if (!impl_->Manager.Started()) {
        problem_ = "openbox did not start";
        return false;
    }
    // A running openbox process does not yet manage windows. The property on the root shows when
    // it does, so windows opened after Start meet a working manager.
    if (!WaitUntil([this] { return impl_->ManagerRunning(); }, std::chrono::milliseconds(ManagerStartLimitMs))) {
        problem_ = "openbox does not manage the screen";
        return false;
    }
    return true;
}

ScreenWindow XDesktop::WaitForWindow(const std::string& title, int limitMs)
{
    Window found = 0;
    WaitUntil(
        [&] {
            found = impl_->Find(impl_->Root(), title);
            return found != 0;
        },
        std::chrono::milliseconds(limitMs));
    // When the limit passes, the result has Id 0, so the caller checks Found().
    return found ? Locate(found) : ScreenWindow{};
}

ScreenWindow XDesktop::Locate(unsigned long window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(impl_->X, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which may be a frame. Translating
    // the window's own origin gives screen coordinates: a frame at (100, 80) with the window at
    // (1, 20) inside it gives (101, 100).
    XTranslateCoordinates(impl_->X, window, impl_->Root(), 0, 0, &x, &y, &child);
    return {window, x, y, attributes.width, attributes.height};
}

ScreenPicture XDesktop::Grab(const ScreenWindow& window)
{
    ScreenPicture picture;
    const int screenWidth = DisplayWidth(impl_->X, DefaultScreen(impl_->X));
    const int screenHeight = DisplayHeight(impl_->X, DefaultScreen(impl_->X));
    // The area is cut to the screen, as the server refuses an image of the root that reaches
    // outside it. A window at X = -20 with width 300 gives columns 0 to 279, so the picture is 280
    // wide and its first column is the window's column 20.
    const int left = std::max(window.X, 0), top = std::max(window.Y, 0);
    const int right = std::min(window.X + window.Width, screenWidth);
    const int bottom = std::min(window.Y + window.Height, screenHeight);
    if (right <= left || bottom <= top)
        return picture;
    // Reading the root instead of the window brings in whatever lies over the window, such as the
    // cover.
    XImage* image = XGetImage(impl_->X, impl_->Root(), left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (!image)
        return picture;
    picture.Width = right - left;
    picture.Height = bottom - top;
    picture.Pixels.reserve(static_cast<size_t>(picture.Width) * picture.Height);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            picture.Pixels.push_back(Rgb(image, XGetPixel(image, x, y)));
    XDestroyImage(image);
    return picture;
}

void XDesktop::Cover(const ScreenWindow& window, uint32_t rgb)
{
    Uncover();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True; // no window manager's frame or placement
    attributes.background_pixel = rgb;   // a 24-bit true-colour screen
    impl_->CoverWindow = XCreateWindow(impl_->X, impl_->Root(), window.X, window.Y, static_cast<unsigned>(window.Width),
                                       static_cast<unsigned>(window.Height), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(impl_->X, impl_->CoverWindow);
    XSync(impl_->X, False);
}

void XDesktop::Uncover()
{
    // Lets Cover and the destructor call this without knowing whether a cover exists, even when
    // there is no connection.
    if (!impl_->CoverWindow)
        return;
    XDestroyWindow(impl_->X, impl_->CoverWindow);
    XSync(impl_->X, False);
    impl_->CoverWindow = 0;
}

void XDesktop::Close(const ScreenWindow& window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.Id;
    event.xclient.message_type = impl_->AtomNamed("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(impl_->AtomNamed("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window, without passing
    // through a window manager. It only asks: the call returns before the program has acted on it.
    XSendEvent(impl_->X, window.Id, False, NoEventMask, &event);
    XSync(impl_->X, False);
}

bool XDesktop::Minimise(const ScreenWindow& window, int limitMs)
{
    // This is a request that a window manager carries out. With Manager::Absent nothing acts on
    // it, and a window on the screen stays there until the limit gives false.
    XIconifyWindow(impl_->X, window.Id, DefaultScreen(impl_->X));
    XSync(impl_->X, False);
    return WaitUntil([&] { return !impl_->Viewable(window.Id); }, std::chrono::milliseconds(limitMs));
}

bool XDesktop::Restore(const ScreenWindow& window, int limitMs)
{
    XMapRaised(impl_->X, window.Id);
    impl_->SendToRoot(window.Id, impl_->AtomNamed("_NET_ACTIVE_WINDOW"), 2); // 2: asked by the user
    return WaitUntil([&] { return impl_->Viewable(window.Id); }, std::chrono::milliseconds(limitMs));
}

void XDesktop::Resize(const ScreenWindow& window, int width, int height)
{
    XResizeWindow(impl_->X, window.Id, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Waits until the server has handled the request, not until the program has redrawn at its new
    // size.
    XSync(impl_->X, False);
}

int XDesktop::Run(const std::vector<std::string>& args)
{
    const int code = testsupport::RunToEnd(args, testsupport::ChildOptions()
                                                     .Environment(ChildEnvironment({{"DISPLAY", display_}}, false))
                                                     .Out(testsupport::ChildStream::Null()));
    // Every negative result becomes -1, so callers have one value to test for a run without an
    // exit code.
    return code >= 0 ? code : -1;
}

// --- the program ------------------------------------------------------------------------

bool ChildProgram::Start(const std::vector<std::string>& args, const std::string& directory,
                         const std::map<std::string, std::string>& environment)
{
    using testsupport::ChildStream;
    // DISPLAY is not added here, so the caller puts the desktop's DisplayName() into
    // `environment`.
    process_ = testsupport::ChildProcess(args, testsupport::ChildOptions()
                                                   .Directory(directory)
                                                   .Environment(ChildEnvironment(environment, true))
                                                   .Out(ChildStream::File(directory + "/out.txt"))
                                                   .Err(ChildStream::File(directory + "/err.txt")));
    return process_.Started();
}

bool ChildProgram::Running()
{
    return process_.Running();
}

// A signal asks the program to end; the third ends it at once, and what does not end
// even then is killed.
int ChildProgram::Stop()
{
    // Each round waits up to 3 seconds, so a program that ignores SIGTERM is killed after about 9.
    // One that has already ended gets no signal.
    for (int signals = 0; signals < 3 && Running(); ++signals) {
        process_.Signal(SIGTERM);
        if (process_.WaitFor(std::chrono::seconds(3)))
            break;
    }
    const int code = process_.Stop(SIGKILL);
    return code >= 0 ? code : -1;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit, std::chrono::milliseconds* took)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The condition is tested before the time, so it is called at least once even with a limit
        // of 0, and one that holds on the last call counts although the limit has passed by then.
        // `took` includes the time spent in `done` and is left untouched on failure.
        const bool held = done();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (held) {
            if (took)
                *took = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
            return true;
        }
        if (elapsed > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
