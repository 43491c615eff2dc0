// The changed parts of the framebuffer, kept short by merging.
#include "platform/display/ChangedRegion.h"

#include <algorithm>
#include <limits>
#include <utility>

PixelRect PixelRect::United(const PixelRect& other) const
{
    if (Empty())
        return other;
    if (other.Empty())
        return *this;
    return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
            std::max(Bottom, other.Bottom)};
}

PixelRect PixelRect::Clipped(const PixelRect& bounds) const
{
    PixelRect clipped{std::max(Left, bounds.Left), std::max(Top, bounds.Top), std::min(Right, bounds.Right),
                      std::min(Bottom, bounds.Bottom)};
    return clipped.Empty() ? PixelRect{} : clipped;
}

void ChangedRegion::Reset(int width, int height)
{
    bounds_ = {0, 0, std::max(width, 0), std::max(height, 0)};
    AddAll();
}

void ChangedRegion::AddAll()
{
    rects_.clear();
    if (!bounds_.Empty())
        rects_.push_back(bounds_);
}

bool ChangedRegion::Add(long long x1, long long y1, long long x2, long long y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // Clipped in 64 bits first: the box may lie far off the screen.
    auto clamp = [](long long value, int low, int high) {
        return static_cast<int>(std::clamp<long long>(value, low, high));
    };
    PixelRect rect{clamp(x1, bounds_.Left, bounds_.Right), clamp(y1, bounds_.Top, bounds_.Bottom),
                   clamp(x2 + 1, bounds_.Left, bounds_.Right), clamp(y2 + 1, bounds_.Top, bounds_.Bottom)};
    if (rect.Empty())
        return false;
    Insert(rect);
    return true;
}

// A rectangle joins a listed one when their union costs no more area than the two
// apart (touching rows of one text, the same spot drawn twice); the union may then
// join another one, so the scan starts again.
void ChangedRegion::Insert(PixelRect rect)
{
    for (size_t i = 0; i < rects_.size();) {
        const PixelRect& listed = rects_[i];
        if (listed.Contains(rect))
            return;
        const PixelRect united = listed.United(rect);
        if (united.Area() <= listed.Area() + rect.Area()) {
            rect = united;
            rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
            continue;
        }
        ++i;
    }
    rects_.push_back(rect);
    if (rects_.size() > MaxRects)
        MergeCheapestPair();
}

void ChangedRegion::MergeCheapestPair()
{
    size_t bestI = 0, bestJ = 1;
    long long bestWaste = std::numeric_limits<long long>::max();
    for (size_t i = 0; i < rects_.size(); ++i)
        for (size_t j = i + 1; j < rects_.size(); ++j) {
            const long long waste = rects_[i].United(rects_[j]).Area() - rects_[i].Area() - rects_[j].Area();
            if (waste < bestWaste) {
                bestWaste = waste;
                bestI = i;
                bestJ = j;
            }
        }
    const PixelRect united = rects_[bestI].United(rects_[bestJ]);
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestJ));
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestI));
    Insert(united); // it may now cover others
}

std::vector<PixelRect> ChangedRegion::Take()
{
    std::vector<PixelRect> taken;
    taken.swap(rects_);
    return taken;
}
