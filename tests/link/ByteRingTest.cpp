// The serial port's rings: runs of bytes stored across the wrap, and a full ring.
#include "link/ByteRing.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

std::string Drain(ByteRing& ring)
{
    std::string out;
    uint8_t byte = 0;
    // Take returns false once the ring is empty, which ends the loop. Draining consumes the
    // contents, so a test checks Count or Full before it calls this.
    while (ring.Take(byte))
        out.push_back(static_cast<char>(byte));
    return out;
}

const uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

TEST(ByteRing, ARunIsStoredAcrossTheWrapInOrder)
{
    ByteRing ring(8);
    EXPECT_EQ(ring.Put(Bytes("abcdef"), 6), 6u);
    uint8_t byte = 0;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(ring.Take(byte));
    // "ef" still sits at positions 4 and 5, so "gh" takes 6 and 7 and "ijk" goes to 0 to 2.
    EXPECT_EQ(ring.Put(Bytes("ghijk"), 5), 5u) << "two pieces: up to the end, then from the start";
    EXPECT_EQ(ring.Count(), 7u);
    EXPECT_EQ(Drain(ring), "efghijk");
}

TEST(ByteRing, ARunLongerThanTheRoomStoresWhatFits)
{
    ByteRing ring(8);
    EXPECT_EQ(ring.Put(Bytes("xyz"), 3), 3u);
    // Three of eight places are taken, so "01234" goes in and the return value tells the caller
    // that "56789" did not.
    EXPECT_EQ(ring.Put(Bytes("0123456789"), 10), 5u);
    EXPECT_TRUE(ring.Full());
    EXPECT_EQ(ring.Put(Bytes("!"), 1), 0u);
    EXPECT_FALSE(ring.Put('!'));
    EXPECT_EQ(Drain(ring), "xyz01234");
    EXPECT_EQ(ring.Put(Bytes(""), 0), 0u);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
