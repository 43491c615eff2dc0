// The text window: its buttons, viewer and scroll bar, and the synchronisation of
// the scroll bar with the viewer that the listing window shares.
#include "windows/TextWindow.h"

#include "kit/Button.h"
#include "kit/Commands.h"
#include "kit/ScrollBar.h"
#include "windows/Commands.h"
#include "windows/TextViewer.h"

#include <algorithm>
#include <cmath>

namespace {

// The glyphs 12h, 18h, 19h, 1Bh and 1Ah: up-down, up, down, left and right arrows.
constexpr ButtonPlace TextButtons[] = {
    {8, 40, "\x12", CmZoom},           {44, 91, "Esc", CmCancel},       {95, 127, "\x18", CmLineUp},
    {131, 163, "\x19", CmLineDown},    {167, 219, "Pg~U~p", CmPageUp},  {223, 275, "Pg~D~n", CmPageDown},
    {279, 331, "~H~ome", CmFirstLine}, {335, 387, "~E~nd", CmLastPage}, {391, 423, "\x1B", CmScrollLeft},
    {427, 459, "\x1A", CmScrollRight},
};

constexpr uint8_t ButtonsFollowBottom = View::GrowTop | View::GrowBottom;                // 0x0A
constexpr uint8_t ViewerGrows = View::GrowRight | View::GrowBottom;                      // 0x0C
constexpr uint8_t BarFollowsRight = View::GrowLeft | View::GrowRight | View::GrowBottom; // 0x0D

int32_t ScrollMax(const TextViewer& viewer)
{
    // The bar's range must not be empty: its fraction divides by Max - Min.
    return std::max<int32_t>(viewer.LineCount(), 2);
}

} // namespace

TextWindow::TextWindow(const Rect& bounds, const std::string& title, const std::string& fileName)
    : Dialog(bounds, title.substr(0, MaxName))
{
    BackgroundMode = BackgroundInFile;
    LastTop = 1;
    Flags |= HasZoom; // 0x4005: movable, close icon (Esc closes), zoom icon

    const int w = bounds.Width();
    const int h = bounds.Height();
    InsertButtonRow(*this, TextButtons, h);

    InsertedViewer inserted = InsertViewer(*this, w, h, fileName.substr(0, MaxName), ViewerReserve);
    Viewer = &inserted.Viewer;
    VScrollBar = &inserted.Bar;
    LastPosition = inserted.Position;
    FocusNext(Direction::Backward);
}

void TextWindow::HandleEvent(Event& event)
{
    Dialog::HandleEvent(event);
    SynchroniseScrollBar(*Viewer, *VScrollBar, LastTop, LastPosition);
}

// --- the scroll bar of a viewer ----------------------------------------------------------------

InsertedViewer InsertViewer(Group& window, int width, int height, const std::string& fileName, uint32_t reserve)
{
    const Rect viewerBounds(6, 20, width - 20, height - 27);
    auto viewer = std::make_unique<TextViewer>(viewerBounds, fileName, reserve);
    viewer->GrowMode = ViewerGrows;
    std::unique_ptr<ScrollBar> bar = NewViewerScrollBar(*viewer, viewerBounds);
    const double position = bar->Pos;
    TextViewer& inserted = window.Insert(std::move(viewer));
    return {inserted, window.Insert(std::move(bar)), position};
}

std::unique_ptr<ScrollBar> NewViewerScrollBar(const TextViewer& viewer, const Rect& viewerBounds)
{
    const Rect barBounds(viewerBounds.BX + 3, viewerBounds.AY, viewerBounds.BX + 11, viewerBounds.BY);
    auto bar = std::make_unique<ScrollBar>(barBounds, 1, ScrollMax(viewer));
    bar->GrowMode = BarFollowsRight;
    // The keys scroll the viewer line by line; on the bar they would move the thumb
    // by a pixel, a jump of several lines in a long file, and the viewer behind it
    // would never see them.
    bar->BarOptions &= static_cast<uint16_t>(~ScrollBar::ArrowKeys);
    bar->SetValue(viewer.LineCount());
    return bar;
}

void ResetViewerScrollBar(TextViewer& viewer, ScrollBar& bar, uint16_t& lastTop, double& lastPosition)
{
    bar.Max = ScrollMax(viewer);
    bar.SetValueAndShow(viewer.LineCount() - viewer.TopLine + 1);
    lastPosition = bar.Pos;
    lastTop = static_cast<uint16_t>(viewer.TopLine);
}

void SynchroniseScrollBar(TextViewer& viewer, ScrollBar& bar, uint16_t& lastTop, double& lastPosition)
{
    const int32_t count = viewer.LineCount();
    if (viewer.TopLine != lastTop) {
        // The thumb follows the text (painted only when it moved).
        bar.SetValueAndShow(count - viewer.TopLine + 1);
        lastPosition = bar.Pos;
        lastTop = static_cast<uint16_t>(viewer.TopLine);
    }
    if (bar.Pos != lastPosition) {
        // The user moved the thumb: the text follows.
        double value = 0;
        bar.GetValue(value);
        const int32_t top =
            std::clamp<int32_t>(count - static_cast<int32_t>(std::lround(value)) + 1, 1, std::max<int32_t>(count, 1));
        viewer.TopLine = top;
        lastTop = static_cast<uint16_t>(top);
        viewer.DrawParts(TextViewer::DmScrolledBack);
        lastPosition = bar.Pos;
    }
}

void InsertButtonRow(Group& window, std::span<const ButtonPlace> places, int height)
{
    for (const ButtonPlace& place : places) {
        auto& button =
            window.Add<Button>(Rect(place.From, height - 22, place.To, height - 6), place.Title, place.Command);
        button.GrowMode = ButtonsFollowBottom;
    }
}
