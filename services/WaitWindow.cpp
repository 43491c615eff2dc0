// The wait notice and the progress window.
#include "services/WaitWindow.h"

#include "kit/ColourTable.h"
#include "kit/Desktop.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "kit/StaticText.h"
#include "platform/display/Display.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "services/MessageBox.h"
#include "services/Resources.h"

#include <algorithm>

namespace {

// The windows the kit keeps open for its callers, and the pointer shape each one
// found when it opened.
struct BusyWindows {
    Dialog* Notice = nullptr;
    PointerShape NoticePointer = PointerShape::Arrow;
    ProgressWindow* Bar = nullptr;
    PointerShape BarPointer = PointerShape::Arrow;
};
BusyWindows busy;

// The operation that opened the window keeps the program busy without waiting for
// events, so the screen is shown from here.
void PresentScreen(bool urgent)
{
    if (Display* display = Events().AttachedDisplay())
        display->Present(urgent);
}

// Inserts the window into the desktop and answers it; nullptr (and the window gone)
// when there is no desktop or a window with the same title is open already.
template <class T>
T* OpenOnDesktop(std::unique_ptr<T> window)
{
    window->WindowOptions &= static_cast<uint16_t>(~Window::StandardColours);
    return TheDesktop ? TheDesktop->InsertWindow(std::move(window)) : nullptr;
}

// Takes the window off the desktop (its background comes back) and destroys it.
// It is found by identity, so a window opened above it cannot be taken instead.
void CloseOnDesktop(Window* window)
{
    if (TheDesktop)
        TheDesktop->RemoveWindow(window); // handed back and disposed of here
}

std::unique_ptr<Dialog> BuildNotice(const std::string& text)
{
    auto notice = std::make_unique<Dialog>(MessageDialog::CentredBox(), GetString(StrWaitTitle));
    notice->Flags = 0;
    std::vector<std::string> lines = MessageDialog::SplitLines(text);
    lines.resize(MessageDialog::MaxLines);
    for (int k = 0; k < MessageDialog::MaxLines; ++k) {
        const int width = CharWidth * static_cast<int>(lines[k].size());
        notice->Add<StaticText>(Rect(10, 25 + 15 * k, 10 + width, 37 + 15 * k), lines[k]);
    }
    return notice;
}

Rect ProgressBounds()
{
    const int cx = (ScreenRect.BX - ScreenRect.AX) / 2;
    const int cy = (ScreenRect.BY - ScreenRect.AY) / 2;
    return Rect(cx, cy, cx, cy).Grown(ProgressWindow::Width / 2, ProgressWindow::Height / 2);
}

} // namespace

// --- ProgressWindow ----------------------------------------------------------------------

ProgressWindow::ProgressWindow(const std::string& title) : Dialog(ProgressBounds(), title.substr(0, MaxTitle))
{
    Flags = 0;
    WindowOptions &= static_cast<uint16_t>(~StandardColours);
}

Rect ProgressWindow::BarFrame() const
{
    return Rect(Bounds.AX + 10, Bounds.AY + 32, Bounds.AX + 214, Bounds.AY + 48);
}

Rect ProgressWindow::BarArea() const
{
    return Rect(Bounds.AX + 12, Bounds.AY + 34, Bounds.AX + 212, Bounds.AY + 46);
}

// Columns [from, to) of the per-cent scale; the area's rows are painted inclusive.
void ProgressWindow::FillBar(int from, int to)
{
    if (to <= from)
        return;
    PointerGuard guard;
    const Rect area = BarArea();
    Gfx().SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Text));
    Gfx().Bar(area.AX + 2 * from, area.AY, area.AX + 2 * to - 1, area.BY);
}

// A repaint (the desktop redrawing its windows) keeps the part of the bar already
// filled.
void ProgressWindow::Draw()
{
    PointerGuard guard;
    Dialog::Draw();
    DrawBevel(*this, BarFrame(), false);
    if (SizeState != SizeIconic)
        FillBar(0, Progress);
}

void ProgressWindow::Extend(int percent)
{
    percent = std::min(percent, 100);
    if (percent <= Progress)
        return;
    FillBar(Progress, percent);
    Progress = percent;
}

// --- the operations -----------------------------------------------------------------------

void OpenWaitNotice(const std::string& text)
{
    const bool replacing = busy.Notice != nullptr;
    {
        PointerGuard guard;
        if (replacing) {
            // The old notice goes the normal way, so its pixels do not stay behind.
            CloseOnDesktop(busy.Notice);
            busy.Notice = nullptr;
        }
        if (Dialog* notice = OpenOnDesktop(BuildNotice(text)))
            busy.Notice = notice;
    }
    // A notice that replaces another keeps the pointer the first one found.
    if (!replacing)
        busy.NoticePointer = Events().CurrentPointerShape();
    SetMousePointer(PointerShape::Hourglass);
    PresentScreen(true);
}

void CloseWaitNotice()
{
    SetMousePointer(busy.NoticePointer);
    if (!busy.Notice)
        return;
    CloseOnDesktop(busy.Notice);
    busy.Notice = nullptr;
    PresentScreen(true);
}

void OpenProgress(const std::string& title)
{
    // A second progress window replaces the first one.
    CloseProgress();
    ProgressWindow* const window = OpenOnDesktop(std::make_unique<ProgressWindow>(title));
    if (!window)
        return;
    busy.Bar = window;
    busy.BarPointer = Events().CurrentPointerShape();
    SetMousePointer(PointerShape::Hourglass);
    PresentScreen(true);
}

void OpenWorking()
{
    OpenProgress(GetString(StrWorking));
}

void SetProgress(int percent)
{
    if (!busy.Bar)
        return;
    busy.Bar->Extend(percent);
    PresentScreen(false);
}

void CloseProgress()
{
    if (!busy.Bar)
        return;
    SetMousePointer(busy.BarPointer);
    CloseOnDesktop(busy.Bar);
    busy.Bar = nullptr;
    PresentScreen(true);
}

Dialog* CurrentWaitNotice()
{
    return busy.Notice;
}

ProgressWindow* CurrentProgress()
{
    return busy.Bar;
}
