// Windows: painting, icons, size states, moving and resizing, and the saved
// background in strips (in memory, or in a temporary file when memory runs short).
#include "kit/Window.h"

#include "kit/ColourTable.h"
#include "kit/Commands.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr uint16_t OutlinePattern = 0xAAAA;
constexpr int OutlineColour = WhiteColour; // XOR with white inverts what lies under the outline
constexpr int KeyboardStep = 3;

// Rows per strip keep one image well below the 32 KiB a BGI image operation handled,
// with a margin of 10 rows.
constexpr int StripBudget = 32756;
constexpr int StripMargin = 10;

// The width and height a stored BGI image header gives, as its byte size.
unsigned StoredImageSize(const std::vector<uint8_t>& image)
{
    if (image.size() < 4)
        return 0;
    const int w = (image[0] | (image[1] << 8)) + 1;
    const int h = (image[2] | (image[3] << 8)) + 1;
    return 6 + 4 * static_cast<unsigned>((w + 7) / 8) * static_cast<unsigned>(h);
}

// Closes a stdio file when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
} // namespace

// ---------------------------------------------------------------------------------------
// Strip images

Window::StripImage::StripImage(size_t size) : charged_(Memory::Charge(size))
{
    if (charged_)
        Bytes.resize(size);
}

Window::StripImage::~StripImage()
{
    if (charged_)
        Memory::Release(Bytes.size());
}

// ---------------------------------------------------------------------------------------
// Construction

Window::Window(const Rect& bounds, const std::string& title) : Group(bounds)
{
    State |= Raised;
    Options |= Selectable | Tileable;
    Title = title.substr(0, MaxTitle);
    Colours = &WindowColours;
    SizeRect(SizeIconic) = Rect(Bounds.AX, Bounds.AY, Bounds.AX + 100, Bounds.AY + 15);
    SizeRect(SizeNormal) = Bounds;
    SizeRect(SizeZoomed) = ScreenRect.Grown(-1, -1);
}

Window::~Window()
{
    ReleaseBackground();
}

int Window::RectIndex(uint8_t state)
{
    return std::clamp<int>(state, SizeIconic, SizeZoomed) - 1;
}

bool Window::IsSelected() const
{
    return HasState(Selected);
}

void Window::ResetRects()
{
    SizeRect(SizeNormal) = Bounds;
    SizeRect(SizeIconic) = Rect(Bounds.AX, Bounds.AY, Bounds.AX + 150, Bounds.AY + 15);
}

void Window::SetBounds(const Rect& bounds)
{
    Group::SetBounds(bounds);
    SizeState = SizeNormal;
}

// ---------------------------------------------------------------------------------------
// Background

bool Window::HoldsBackground() const
{
    return std::any_of(ImageSizes.begin(), ImageSizes.end(), [](uint16_t size) { return size != 0; });
}

void Window::ReleaseBackground()
{
    for (int i = 0; i < MaxStrips; ++i) {
        Images[i].reset();
        ImageSizes[i] = 0;
    }
    if (!SwapFileName.empty()) {
        std::remove(SwapFileName.c_str());
        SwapFileName.clear();
    }
}

// Saves the screen under the window (its bevel included, clipped to the screen) in
// strips. False when it could not be saved; then nothing is held.
bool Window::SaveBackground()
{
    const Rect r = Bounds.Grown(1, 1).Intersection(ScreenRect);
    if (r.BX < r.AX || r.BY < r.AY)
        return true; // off screen: nothing under it to keep
    const int height = r.BY - r.AY + 1;
    int rows = StripBudget / (r.BX - r.AX + 1) - StripMargin;
    int last = height / rows;
    if (last >= MaxStrips) { // taller than any mode we know: spread over the 12 strips
        rows = (height + MaxStrips - 1) / MaxStrips;
        last = MaxStrips - 1;
    }

    // The strips overlap by one row: each reaches down to the next one's top.
    uint32_t total = 0;
    for (int i = 0; i <= last; ++i) {
        const int top = r.AY + rows * i;
        ImageOrigins[i] = {r.AX, top};
        ImageSizes[i] = 0;
        if (top > r.BY)
            continue;
        const int bottom = std::min(top + rows, r.BY);
        ImageSizes[i] = static_cast<uint16_t>(Graphics::ImageSize(r.AX, top, r.BX, bottom));
        total += ImageSizes[i];
    }

    const uint32_t free = Memory::MemAvail();
    if (!(WindowOptions & KeepBackgroundInMemory) && (free < total || free - total < BackgroundReserve))
        BackgroundMode = BackgroundInFile;

    FileHandle file;
    if (BackgroundMode == BackgroundInFile) {
        const int fd = CreateTempFile(TempDir(), ".TMP", SwapFileName);
        if (fd < 0) {
            SwapFileName.clear();
            ReleaseBackground();
            return false;
        }
        file.reset(fdopen(fd, "wb")); // fails only when stdio has no memory left
        if (!file) {
            ReleaseBackground();
            return false;
        }
    }

    for (int i = 0; i <= last; ++i) {
        if (ImageSizes[i] == 0)
            continue;
        if (Memory::MaxAvail() < ImageSizes[i]) {
            Gfx().OutText("Insufficient memory");
            ReleaseBackground();
            return false;
        }
        auto image = std::make_unique<StripImage>(ImageSizes[i]);
        if (!image->Ok()) {
            ReleaseBackground();
            return false;
        }
        const int top = ImageOrigins[i].Y;
        Gfx().GetImage(r.AX, top, r.BX, std::min(top + rows, r.BY), image->Bytes);
        if (file) {
            if (std::fwrite(image->Bytes.data(), 1, image->Bytes.size(), file.get()) != image->Bytes.size()) {
                file.reset();
                ReleaseBackground();
                return false;
            }
        } else {
            Images[i] = std::move(image);
        }
    }
    if (file && std::fclose(file.release()) != 0) {
        ReleaseBackground();
        return false;
    }
    return true;
}

void Window::Show()
{
    PointerGuard guard;
    Group::Show();
    // A window already on screen keeps the background it saved; it only repaints.
    if (!HoldsBackground() && !SaveBackground()) {
        // The screen under the window could not be kept: showing it would lose
        // those pixels for good, so the window stays hidden.
        Group::Hide();
        return;
    }
    DrawParts(DmAll);
    Redraw();
}

void Window::Hide()
{
    Group::Hide();
    PointerGuard guard;
    FileHandle file;
    if (BackgroundMode == BackgroundInFile && !SwapFileName.empty())
        file.reset(std::fopen(SwapFileName.c_str(), "rbe"));
    for (int i = 0; i < MaxStrips; ++i) {
        if (ImageSizes[i] == 0)
            continue;
        if (Images[i]) {
            Gfx().PutImage(ImageOrigins[i].X, ImageOrigins[i].Y, Images[i]->Bytes, Bgi::CopyPut);
        } else if (file) {
            StripImage image(ImageSizes[i]);
            // A strip that cannot be read back whole, or whose header does not match
            // its size, is skipped rather than drawn.
            if (image.Ok() && std::fread(image.Bytes.data(), 1, image.Bytes.size(), file.get()) == image.Bytes.size() &&
                StoredImageSize(image.Bytes) == image.Bytes.size())
                Gfx().PutImage(ImageOrigins[i].X, ImageOrigins[i].Y, image.Bytes, Bgi::CopyPut);
        }
        Images[i].reset();
        ImageSizes[i] = 0;
    }
    file.reset();
    if (!SwapFileName.empty()) {
        std::remove(SwapFileName.c_str());
        SwapFileName.clear();
    }
}

void Window::SwapOut()
{
    if (BackgroundMode == BackgroundInFile || !HoldsBackground())
        return;
    std::string name;
    const int fd = CreateTempFile(TempDir(), ".TMP", name);
    if (fd < 0)
        return;
    FileHandle file(fdopen(fd, "wb"));
    bool ok = static_cast<bool>(file);
    for (int i = 0; ok && i < MaxStrips; ++i)
        if (ImageSizes[i] != 0 && Images[i])
            ok =
                std::fwrite(Images[i]->Bytes.data(), 1, Images[i]->Bytes.size(), file.get()) == Images[i]->Bytes.size();
    if (ok)
        ok = std::fclose(file.release()) == 0;
    if (!ok) {
        // The strips stay in memory: nothing is lost.
        file.reset();
        std::remove(name.c_str());
        return;
    }
    for (auto& image : Images)
        image.reset();
    SwapFileName = name;
    BackgroundMode = BackgroundInFile;
}

// ---------------------------------------------------------------------------------------
// Painting

void Window::Draw()
{
    DrawFrameIn(Bounds);
}

void Window::DrawFrameIn(const Rect& frame)
{
    PointerGuard guard;
    Graphics& g = Gfx();
    const GraphicsStateGuard paint;
    g.SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
    DrawFrame(*this, frame);
    if (SizeState != SizeIconic && (DrawMask & DmBody))
        DrawClientBevel(frame);
    DrawTitle(frame);
    if (Flags & HasClose)
        DrawIconAt(IconClose, IconRectIn(frame, IconClose), false);
    if ((Flags & HasMinimise) && SizeState != SizeIconic)
        DrawIconAt(IconMinimise, IconRectIn(frame, IconMinimise), false);
    if (Flags & HasZoom)
        DrawIconAt(IconZoom, IconRectIn(frame, IconZoom), false);
    if ((Flags & Resizable) && SizeState == SizeNormal && (DrawMask & DmBody))
        DrawGrip(frame);
}

void Window::DrawClientBevel(const Rect& b)
{
    Graphics& g = Gfx();
    const int top = b.AY + TitleBarHeight;
    g.SetColor(GetColor(ColourRole::DarkEdge));
    g.Line(b.AX + 2, top, b.BX - 2, top);
    g.Line(b.AX + 2, top, b.AX + 2, b.BY - 2);
    g.SetColor(GetColor(ColourRole::LightEdge));
    g.Line(b.BX - 2, top, b.BX - 2, b.BY - 2);
    g.Line(b.AX + 2, b.BY - 2, b.BX - 2, b.BY - 2);
}

void Window::DrawTitle(const Rect& frame)
{
    // The title is centred between the icons: it is cut so that its framed text
    // keeps clear of the icon nearer to it on either side.
    const int left = (Flags & HasClose) ? 17 : 0;
    const int right = (Flags & HasMinimise) ? 35 : (Flags & HasZoom) ? 17 : 0;
    const int clear = (frame.Width() - 2 * std::max(left, right)) / CharWidth - 2;
    const int room = std::max(0, std::min((frame.Width() - 56) / CharWidth, clear));
    const std::string text = Title.substr(0, static_cast<size_t>(room));
    const bool monochrome = ColourScheme == SchemeMonochrome;
    // In monochrome the colour cannot show the selection: angle quotes frame the title.
    const std::string framed = monochrome && IsSelected() ? "\xAF" + text + "\xAE" : " " + text + " ";
    if (!(DrawMask & DmTitle))
        return;
    const int colour = GetColor(IsSelected() ? ColourRole::SelectedText : ColourRole::Text);
    const int x = (frame.Width() - CharWidth * static_cast<int>(framed.size())) / 2 + frame.AX;
    const int y = frame.AY + 1;
    if (monochrome)
        DrawTextOnBar(x, y, framed, colour, GetColor(ColourRole::Background));
    else
        DrawText(x, y, framed, colour);
}

void Window::DrawGrip(const Rect& b)
{
    Graphics& g = Gfx();
    g.SetColor(GetColor(ColourRole::Text));
    const GraphicsStateGuard thick(GraphicsStateGuard::Thick);
    g.Line(b.BX - 1, b.BY - 1, b.BX - 1, b.BY - 8);
    g.Line(b.BX, b.BY - 1, b.BX - 8, b.BY - 1);
}

Rect Window::IconRectIn(const Rect& b, uint16_t part)
{
    switch (part) {
    case IconClose: return Rect(b.AX + 2, b.AY + 1, b.AX + 16, b.AY + 14);
    case IconMinimise: return Rect(b.BX - 34, b.AY + 1, b.BX - 20, b.AY + 14);
    case IconZoom: return Rect(b.BX - 16, b.AY + 1, b.BX - 2, b.AY + 14);
    default: return Rect();
    }
}

void Window::GetIconRect(uint16_t part, Rect& rect) const
{
    const Rect r = IconRectIn(Bounds, part);
    if (!r.IsEmpty())
        rect = r;
}

void Window::DrawIcon(uint16_t part, bool pressed)
{
    Rect r;
    GetIconRect(part, r);
    DrawIconAt(part, r, pressed);
}

void Window::DrawIconAt(uint16_t part, const Rect& r, bool pressed)
{
    if (r.IsEmpty())
        return;
    PointerGuard guard;
    Graphics& g = Gfx();
    DrawBevel(*this, r, !pressed);
    g.SetColor(GetColor(IsSelected() ? ColourRole::SelectedText : ColourRole::Text));
    // One glyph row: from ax + inset to bx - inset.
    const auto row = [&](int dy, int inset) { g.Line(r.AX + inset, r.AY + dy, r.BX - inset, r.AY + dy); };
    switch (part) {
    case IconClose: // a bar
        row(6, 3);
        row(7, 3);
        break;
    case IconMinimise: // a triangle pointing down
        for (int i = 0; i < 4; ++i)
            row(5 + i, 4 + i);
        break;
    case IconZoom:
        if (SizeState == SizeZoomed) { // up over down
            for (int i = 0; i < 3; ++i)
                row(3 + i, 7 - i);
            for (int i = 0; i < 3; ++i)
                row(8 + i, 5 + i);
        } else { // a triangle pointing up
            for (int i = 0; i < 4; ++i)
                row(5 + i, 7 - i);
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------
// Events

uint16_t Window::IconUnder(Point where) const
{
    Rect r;
    const auto hit = [&](uint16_t part) {
        GetIconRect(part, r);
        return r.Contains(where);
    };
    if ((Flags & HasClose) && hit(IconClose))
        return IconClose;
    if ((Flags & HasMinimise) && SizeState != SizeIconic && hit(IconMinimise))
        return IconMinimise;
    if ((Flags & HasZoom) && hit(IconZoom))
        return IconZoom;
    return 0;
}

// Follows the held button over an icon, showing it pressed while the pointer is on
// it. True when the button was released over the icon.
bool Window::TrackIcon(Event& event, uint16_t part)
{
    Rect r;
    GetIconRect(part, r);
    SetMousePointer(PointerShape::Hand);
    bool inside = true;
    DrawIcon(part, true);
    while (MouseEvent(event, EvMouseMove)) {
        const bool now = r.Contains(event.Where);
        if (now != inside) {
            inside = now;
            DrawIcon(part, inside);
        }
    }
    const bool releasedInside = r.Contains(event.Where);
    if (inside)
        DrawIcon(part, false);
    SetMousePointer(PointerShape::Arrow);
    return releasedInside;
}

void Window::ClickIcon(uint16_t part)
{
    switch (part) {
    case IconMinimise: SetSizeState(SizeIconic); break;
    case IconZoom: SetSizeState(SizeState == SizeNormal ? SizeZoomed : SizeNormal); break;
    default: break;
    }
}

// The title bar, its bottom row included.
Rect Window::TitleBarRect() const
{
    return Rect(Bounds.AX, Bounds.AY, Bounds.BX, Bounds.AY + TitleBarHeight);
}

// The resize grip: the square of 17 x 17 pixels ending at B, B included.
Rect Window::GripRect() const
{
    return Rect(Bounds.BX - 16, Bounds.BY - 16, Bounds.BX, Bounds.BY);
}

bool Window::CanMove() const
{
    return (Flags & Movable) && SizeState != SizeZoomed;
}

// What the group (the current child first) leaves of an event, by its kind.
void Window::HandleEvent(Event& event)
{
    if (SizeState != SizeIconic)
        Group::HandleEvent(event);
    switch (event.What) {
    case EvCommand:
        if (event.Command == CmZoom)
            ToggleZoom(event);
        break;
    case EvKeyDown: HandleKey(event); break;
    case EvMouseDown: HandleMouseDown(event); break;
    default: break;
    }
}

void Window::ToggleZoom(Event& event)
{
    if (SizeState == SizeIconic || !(Flags & HasZoom))
        return;
    SetSizeState(SizeState == SizeNormal ? SizeZoomed : SizeNormal);
    ClearEvent(event);
}

// The window asks its owner to close it, after the event being handled.
void Window::PostClose(Event& event)
{
    Event close = Event::ForCommand(CmClose);
    PutEvent(close);
    ClearEvent(event);
}

void Window::HandleKey(Event& event)
{
    switch (event.KeyCode) {
    case KbF5: ToggleZoom(event); break;
    // Tab goes to the child inserted after the current one: the predecessor in the ring.
    case KbTab:
        FocusNext(Direction::Backward);
        ClearEvent(event);
        break;
    case KbShiftTab:
        FocusNext(Direction::Forward);
        ClearEvent(event);
        break;
    case KbAltF3:
        if (Flags & HasClose)
            PostClose(event);
        break;
    case KbCtrlF5:
        if (CanMove()) {
            DragView(event, DragKeyboard);
            ClearEvent(event);
        }
        break;
    default: break;
    }
}

// A press on an icon, the title bar or the grip.
void Window::HandleMouseDown(Event& event)
{
    const Point where = event.Where;
    if (const uint16_t part = IconUnder(where))
        PressIcon(event, part);
    else if (TitleBarRect().ContainsInclusive(where) && CanMove())
        DragView(event, DragMove);
    // After an icon or a move the event is the release: only an untaken press resizes.
    if (event.What == EvMouseDown && GripRect().ContainsInclusive(event.Where) && SizeState == SizeNormal &&
        (Flags & Resizable))
        DragView(event, DragResize);
}

// An icon acts when the button is released over it; the close icon ends a modal
// run, or asks the owner to close the window.
void Window::PressIcon(Event& event, uint16_t part)
{
    if (!TrackIcon(event, part))
        return;
    if (part != IconClose) {
        ClickIcon(part);
        return;
    }
    EndModal(CmCancel);
    if (!HasState(Modal))
        PostClose(event);
}

// ---------------------------------------------------------------------------------------
// Moving, resizing, size states

// Drawn in XOR, a second drawing erases it; the mode is on only while it is drawn.
void Window::DrawOutline()
{
    PointerGuard guard;
    const GraphicsStateGuard outline({Bgi::UserBitLn, OutlinePattern, Bgi::NormWidth, Bgi::XorPut});
    Gfx().SetColor(OutlineColour);
    Gfx().Rectangle(Bounds.AX, Bounds.AY, Bounds.BX, Bounds.BY);
}

// The step `wanted`, held within lowest .. highest; a window already beyond a limit
// may still move back towards it, never further out.
int Window::DragStep(int wanted, int lowest, int highest)
{
    lowest = std::min(lowest, 0);
    highest = std::max(highest, 0);
    return std::clamp(wanted, lowest, highest);
}

// Only the input of the drag's kind moves the outline; a command has no position and
// the repeats of a held button add nothing to its moves.
bool Window::IsDragInput(const Event& event, bool keyboard)
{
    if (keyboard)
        return event.What == EvKeyDown;
    return event.IsMouse() && event.What != EvMouseAuto;
}

// Where an arrow key takes the outline's corner from `last`.
Point Window::KeyboardTarget(uint16_t keyCode, Point last)
{
    switch (keyCode) {
    case KbLeft: last.X -= KeyboardStep; break;
    case KbRight: last.X += KeyboardStep; break;
    case KbUp: last.Y -= KeyboardStep; break;
    case KbDown: last.Y += KeyboardStep; break;
    default: break;
    }
    return last;
}

bool Window::EndsDrag(const Event& event, bool keyboard)
{
    return keyboard ? event.IsKey(KbEnter) : event.What == EvMouseUp;
}

// Moves (or resizes) the window from `last` towards `target`, a step that would cross
// an edge of `limits` stopping at that edge; gives the point reached.
Point Window::StepTowards(Point target, Point last, bool resize, const Rect& limits)
{
    const int dx = DragStep(target.X - last.X, resize ? MinWidth - Bounds.Width() : limits.AX + 1 - Bounds.AX,
                            limits.BX - 1 - Bounds.BX);
    if (resize)
        Bounds.BX += dx;
    else
        MoveBy(dx, 0);
    last.X += dx;
    const int dy = DragStep(target.Y - last.Y, resize ? MinHeight - Bounds.Height() : limits.AY + 2 - Bounds.AY,
                            std::min(limits.BY - 2 - Bounds.BY, limits.BY - TitleBarHeight - 2 - Bounds.AY));
    if (resize)
        Bounds.BY += dy;
    else
        MoveBy(0, dy);
    last.Y += dy;
    return last;
}

// Follows the mouse (or, from the keyboard, the arrow keys; with Shift they resize a
// resizable window) with an outline; the window goes to the outline at the end.
void Window::DragView(Event& event, int mode)
{
    Point last = event.Where;
    const Rect old = Bounds;
    const Rect limits = Owner ? Owner->Bounds : ScreenRect;
    const bool keyboard = event.What == EvKeyDown;

    DrawOutline();
    SetMousePointer(PointerShape::FourWay);
    for (;;) {
        uint8_t shift = 0;
        GetEventShift(event, shift);
        if (!IsDragInput(event, keyboard))
            continue;
        const bool shifted = keyboard && (shift & (ShiftLeft | ShiftRight)) && (Flags & Resizable);
        if (keyboard)
            event.Where = KeyboardTarget(event.KeyCode, last);
        DrawOutline(); // erase
        last = StepTowards(event.Where, last, shifted || mode == DragResize, limits);
        DrawOutline();
        if (EndsDrag(event, keyboard))
            break;
        // Asked to end from outside (a signal, the window closed): the move ends
        // where it stands, as no key of the user's will come to end it.
        if (Events().QuitRequested() != QuitReason::None)
            break;
    }
    DrawOutline(); // erase
    SetMousePointer(PointerShape::Arrow);
    FinishDrag(old);
}

// The window leaves where it was (the old background goes back) for the outline.
void Window::FinishDrag(const Rect& old)
{
    if (Bounds == old)
        return;
    Hide();
    ResizeChildren(Bounds.Width() - old.Width(), Bounds.Height() - old.Height());
    Show();
}

void Window::SetSizeState(uint8_t state)
{
    if (state < SizeIconic || state > SizeZoomed)
        return;
    const bool wasShown = HasState(Shown);
    SizeRect(SizeState) = Bounds;
    Hide();
    SizeState = state;
    if (state == SizeZoomed && Owner)
        SizeRect(SizeZoomed) = Owner->Bounds.Grown(-1, -1);
    // A modal window zooms over the whole screen height, menu bar included.
    if (HasState(Modal))
        SizeRect(SizeZoomed).AY = ScreenRect.AY + 1;

    const Rect target = SizeRect(state);
    const int dw = target.Width() - Bounds.Width();
    const int dh = target.Height() - Bounds.Height();
    MoveBy(target.AX - Bounds.AX, target.AY - Bounds.AY);
    Bounds.BX = Bounds.AX + target.Width();
    Bounds.BY = Bounds.AY + target.Height();
    ResizeChildren(dw, dh);
    if (wasShown)
        Show();
}

uint16_t Window::Execute()
{
    ResetRects();
    Show();
    if (!HasState(Shown)) {
        // The window could not be shown: running it unseen would take the user's
        // keys blind, so it ends at once as if cancelled.
        EndState = CmCancel;
        return EndState;
    }
    const uint16_t result = RunModalLoop();
    Hide();
    return result;
}
