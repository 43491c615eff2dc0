// Our own bitmaps of the four pointer shapes: arrow, pointing hand, hourglass and
// four-way arrow, white with a black outline.
#include "platform/display/PointerShapes.h"

namespace {

// '.' leaves the screen, 'X' is black, 'o' is white.
using Picture = const char* const[16];

// Runs at compile time, as Images is constexpr. A character other than '.' and 'o' sets neither
// mask and so comes out black; a row of fewer than 15 characters would be read past its terminator
// and not compile.
constexpr PointerImage Build(const Picture& rows)
{
    PointerImage image{};
    for (int row = 0; row < 16; ++row) {
        uint16_t screen = 0, pointer = 0;
        for (int column = 0; column < 16; ++column) {
            // Column 0 goes to bit 15. The arrow's third row, "XoX" and 13 dots, gives screen mask
            // 0x1FFF and pointer mask 0x4000.
            uint16_t bit = static_cast<uint16_t>(0x8000 >> column);
            char c = rows[row][column];
            if (c == '.')
                screen |= bit;
            if (c == 'o')
                pointer |= bit;
        }
        image.ScreenMask[row] = screen;
        image.PointerMask[row] = pointer;
    }
    image.HotX = 0;
    image.HotY = 0;
    return image;
}

constexpr Picture ArrowPicture = {
    "X...............", "XX..............", "XoX.............", "XooX............",
    "XoooX...........", "XooooX..........", "XoooooX.........", "XooooooX........",
    "XoooooooX.......", "XooooooooX......", "XoooooXXXXX.....", "XooXooX.........",
    "XoX.XooX........", "XX..XooX........", ".....XooX.......", ".....XXXX.......",
};

constexpr Picture HandPicture = {
    "XXXX............", "XooX............", "XooX............", "XooX............",
    "XooXXXXXXX......", "XooXooXooXXX....", "XooXooXooXooX...", "XoooooooooooX...",
    "XoooooooooooX...", "XoooooooooooX...", "XoooooooooooX...", ".XoooooooooX....",
    ".XoooooooooX....", "..XoooooooX.....", "..XoooooooX.....", "..XXXXXXXXX.....",
};

constexpr Picture HourglassPicture = {
    "XXXXXXXXXXXXX...", "XoooooooooooX...", ".XoooooooooX....", ".XoXXXXXXXoX....",
    "..XoXXXXXoX.....", "...XoXXXoX......", "....XoXoX.......", ".....XoX........",
    ".....XoX........", "....XoooX.......", "...XooXooX......", "..XoooXoooX.....",
    ".XooXXXXXooX....", ".XoXXXXXXXoX....", "XoooooooooooX...", "XXXXXXXXXXXXX...",
};

// The arrows cross at column 6, row 6, but the hot spot is still (0, 0), a pixel this picture
// leaves to the screen.
constexpr Picture FourWayPicture = {
    "......X.........", ".....XoX........", "....XoooX.......", "...XXXoXXX......",
    "..XX.XoX.XX.....", ".XoX.XoX.XoX....", "XoooooooooooX...", ".XoX.XoX.XoX....",
    "..XX.XoX.XX.....", "...XXXoXXX......", "....XoooX.......", ".....XoX........",
    "......X.........", "................", "................", "................",
};

// Image() indexes this with the number of the PointerShape, so the order here must follow the
// enum's values.
constexpr PointerImage Images[] = {
    Build(ArrowPicture),
    Build(HandPicture),
    Build(HourglassPicture),
    Build(FourWayPicture),
};

} // namespace

const PointerImage& PointerShapes::Image(PointerShape shape)
{
    auto index = static_cast<size_t>(shape);
    // A shape number beyond the table gets the arrow.
    return Images[index < std::size(Images) ? index : 0];
}

int PointerShapes::Colour(const PointerImage& image, int column, int row, uint8_t under)
{
    // Checked before the shift and the row lookups, which are valid only for 0 to 15.
    if (column < 0 || row < 0 || column >= 16 || row >= 16)
        return -1;
    uint16_t bit = static_cast<uint16_t>(0x8000 >> column);
    bool keep = (image.ScreenMask[row] & bit) != 0;
    bool invert = (image.PointerMask[row] & bit) != 0;
    if (keep && !invert)
        return -1;
    // Black gives 0 and white 0 ^ 15 = 15, whatever lies under. With both mask bits set, which
    // Build never produces, the pixel is inverted: 1 becomes 14.
    return ((keep ? under : 0) ^ (invert ? 15 : 0)) & 15;
}
