// A dialog-style window that shows a text file: a text viewer with a vertical scroll
// bar at its right and a row of ten buttons along the bottom (zoom, Esc, line and
// page moves, first line, last page, sideways moves). The scroll bar follows the
// viewer and drives it. Its background always goes to a temporary file.
//
// Layout (W, H: the window's width and height; relative to its corner):
//   viewer      (6, 20)-(W - 20, H - 27)
//   scroll bar  (W - 17, 20)-(W - 9, H - 27)
//   buttons     y = H - 22 .. H - 6, from x = 8 to 459
#pragma once

#include "kit/Dialog.h"

#include <cstdint>
#include <span>
#include <string>

class ScrollBar;
class TextViewer;

class TextWindow : public Dialog {
public:
    static constexpr uint32_t ViewerReserve = 18432;
    static constexpr size_t MaxName = 79; // title and file name

    // Bounds relative to the owner's corner.
    TextWindow(const Rect& bounds, const std::string& title, const std::string& fileName);

    // The dialog behaviour, then the scroll bar synchronisation.
    void HandleEvent(Event& event) override;

    TextViewer* Viewer;    // owned by the window
    ScrollBar* VScrollBar; // owned by the window
    uint16_t LastTop = 1;
    double LastPosition = 0;
};

// --- shared by the text and listing windows ---------------------------------------------

// One button of the row at a window's foot: its x range, title and command.
struct ButtonPlace {
    int From;
    int To;
    const char* Title;
    uint16_t Command;
};
// Inserts the row of buttons, 16 pixels high from y = height - 22 to height - 6,
// following the window's bottom edge when it is resized.
void InsertButtonRow(Group& window, std::span<const ButtonPlace> places, int height);

// The scroll bar runs from the line count (first line on top, thumb at the top) down
// to 1 (last line on top): value = line count - top line + 1.
//
// Follows the viewer when its top line moved since `lastTop`, then moves the viewer
// when the user moved the scroll bar since `lastPosition`.
void SynchroniseScrollBar(TextViewer& viewer, ScrollBar& bar, uint16_t& lastTop, double& lastPosition);
// The scroll bar of a viewer: 8 pixels wide, 3 pixels right of it and as tall, over
// 1 .. max(line count, 2), showing the top line. It does not take the Up and Down
// keys: they belong to the viewer, which scrolls by whole lines.
std::unique_ptr<ScrollBar> NewViewerScrollBar(const TextViewer& viewer, const Rect& viewerBounds);
// The viewer of `fileName` that text and listing windows show, from (6, 20) to the
// window's size less (20, 27) and growing with it, with its scroll bar beside it,
// both inserted into the window of `width` x `height`. `position` is the bar's
// first position.
struct InsertedViewer {
    TextViewer& Viewer;
    ScrollBar& Bar;
    double Position;
};
InsertedViewer InsertViewer(Group& window, int width, int height, const std::string& fileName, uint32_t reserve);
// After the viewer's document was replaced: the range follows the new line count and
// the thumb the top line.
void ResetViewerScrollBar(TextViewer& viewer, ScrollBar& bar, uint16_t& lastTop, double& lastPosition);
