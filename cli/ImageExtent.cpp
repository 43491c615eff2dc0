// The blocks an image needs on a freshly erased chip.
#include "cli/ImageExtent.h"

#include "link/BlockReply.h"

#include <algorithm>

int ImageExtent::BlocksOfChip(size_t chipSize)
{
    return static_cast<int>((chipSize + BlockBytes - 1) / BlockBytes);
}

int ImageExtent::BlocksToWrite(std::span<const uint8_t> image, size_t chipSize)
{
    size_t end = std::min(image.size(), chipSize);
    while (end > 0 && image[end - 1] == 0xFF)
        --end;
    return BlocksOfChip(end);
}
