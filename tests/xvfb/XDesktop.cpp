// The test's X desktop through Xlib, and the program under test as a child process.
#include "tests/xvfb/XDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

constexpr int ServerStartLimitMs = 20000;
constexpr int ManagerStartLimitMs = 10000;

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (access(((dir.empty() ? std::string(".") : dir) + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The environment of this process with DISPLAY (and the given names) replaced.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& set, bool dropProgramSettings)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (set.count(name) || (dropProgramSettings && name.rfind("VEL52_", 0) == 0))
            continue;
        environment.push_back(entry);
    }
    for (const auto& [name, value] : set)
        environment.push_back(name + "=" + value);
    return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Blocks until the process ends or the limit passes (a pidfd in poll); true when it ended.
bool AwaitEnd(pid_t pid, int limitMs)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return true; // gone already
    pollfd entry{pidfd, POLLIN, 0};
    const int ready = poll(&entry, 1, limitMs);
    close(pidfd);
    return ready > 0;
}

void EndProcess(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (!AwaitEnd(pid, 5000))
        kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// 0xRRGGBB from a pixel of the image's visual.
uint32_t Rgb(const XImage* image, unsigned long pixel)
{
    const auto channel = [pixel](unsigned long mask) {
        if (mask == 0)
            return 0u;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const unsigned long value = (pixel & mask) >> shift;
        const unsigned long top = mask >> shift;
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
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(Width);
    image.height = static_cast<png_uint_32>(Height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

// --- the desktop ------------------------------------------------------------------------

struct XDesktop::Impl {
    pid_t Server = -1;
    pid_t Manager = -1;
    ::Display* X = nullptr;
    Window CoverWindow = 0;

    Window Root() const { return DefaultRootWindow(X); }

    Atom AtomNamed(const char* name) const { return XInternAtom(X, name, False); }

    bool Viewable(Window window) const
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(X, window, &attributes) && attributes.map_state == IsViewable;
    }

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
                if (title == name && Viewable(children[i]))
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

    bool ManagerRunning() const
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(X, Root(), AtomNamed("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                                              XA_WINDOW, &type, &format, &items, &left, &data);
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
        XSendEvent(X, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(X, False);
    }
};

XDesktop::XDesktop() : impl_(std::make_unique<Impl>()) {}

XDesktop::~XDesktop()
{
    Uncover();
    if (impl_->X)
        XCloseDisplay(impl_->X);
    EndProcess(impl_->Manager);
    EndProcess(impl_->Server);
}

bool XDesktop::Available(Manager manager)
{
    return OnPath("Xvfb") && OnPath("xdotool") && (manager == Manager::Absent || OnPath("openbox"));
}

bool XDesktop::Start(Manager manager)
{
    // Xvfb chooses a free display number and writes it once it accepts connections.
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp"};
    std::vector<char*> argv = Pointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&impl_->Server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    while (spawned == 0 && number.find('\n') == std::string::npos && poll(&ready, 1, ServerStartLimitMs) > 0) {
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (spawned != 0 || number.find('\n') == std::string::npos) {
        impl_->Server = spawned == 0 ? impl_->Server : -1;
        problem_ = "Xvfb did not start";
        return false;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    impl_->X = XOpenDisplay(display_.c_str());
    if (!impl_->X) {
        problem_ = "no connection to " + display_;
        return false;
    }
    if (manager == Manager::Absent)
        return true;

    std::vector<std::string> wm = {"openbox", "--sm-disable"};
    std::vector<char*> wmArgv = Pointers(wm);
    std::vector<std::string> environment = ChildEnvironment({{"DISPLAY", display_}}, false);
    std::vector<char*> envp = Pointers(environment);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int started = posix_spawnp(&impl_->Manager, "openbox", &actions, nullptr, wmArgv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        impl_->Manager = -1;
        problem_ = "openbox did not start";
        return false;
    }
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
    return found ? Locate(found) : ScreenWindow{};
}

ScreenWindow XDesktop::Locate(unsigned long window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(impl_->X, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(impl_->X, window, impl_->Root(), 0, 0, &x, &y, &child);
    return {window, x, y, attributes.width, attributes.height};
}

ScreenPicture XDesktop::Grab(const ScreenWindow& window)
{
    ScreenPicture picture;
    const int screenWidth = DisplayWidth(impl_->X, DefaultScreen(impl_->X));
    const int screenHeight = DisplayHeight(impl_->X, DefaultScreen(impl_->X));
    const int left = std::max(window.X, 0), top = std::max(window.Y, 0);
    const int right = std::min(window.X + window.Width, screenWidth);
    const int bottom = std::min(window.Y + window.Height, screenHeight);
    if (right <= left || bottom <= top)
        return picture;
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
    impl_->CoverWindow = XCreateWindow(impl_->X, impl_->Root(), window.X, window.Y,
                                       static_cast<unsigned>(window.Width), static_cast<unsigned>(window.Height), 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                       &attributes);
    XMapRaised(impl_->X, impl_->CoverWindow);
    XSync(impl_->X, False);
}

void XDesktop::Uncover()
{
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
    XSendEvent(impl_->X, window.Id, False, NoEventMask, &event);
    XSync(impl_->X, False);
}

bool XDesktop::Minimise(const ScreenWindow& window, int limitMs)
{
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
    XSync(impl_->X, False);
}

int XDesktop::Run(const std::vector<std::string>& args)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv = Pointers(copy);
    std::vector<std::string> environment = ChildEnvironment({{"DISPLAY", display_}}, false);
    std::vector<char*> envp = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- the program ------------------------------------------------------------------------

bool ChildProgram::Start(const std::vector<std::string>& args, const std::string& directory,
                         const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv = Pointers(copy);
    std::vector<std::string> env = ChildEnvironment(environment, true);
    std::vector<char*> envp = Pointers(env);
    const std::string out = directory + "/out.txt", err = directory + "/err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        pid_ = -1;
    return spawned == 0;
}

bool ChildProgram::Running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
}

// A signal asks the program to end; the third ends it at once, and what does not end
// even then is killed.
int ChildProgram::Stop()
{
    for (int signals = 0; signals < 3 && Running(); ++signals) {
        kill(pid_, SIGTERM);
        if (AwaitEnd(pid_, 3000))
            break;
    }
    if (Running()) {
        kill(pid_, SIGKILL);
        AwaitEnd(pid_, 5000);
    }
    Running(); // reaps it
    return status_;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit, std::chrono::milliseconds* took)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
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
