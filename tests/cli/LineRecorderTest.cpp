// The replies the front end shows after an identification, noted on the line.
#include "cli/LineRecorder.h"

#include <gtest/gtest.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Plays both directions of the line into the recorder byte by byte, then asks for the last reply
// by a command's first two letters. The order of the calls is the order on the line, which is what
// ties a reply to its command.
void Send(RecordedLines& lines, const std::string& bytes, bool out)
{
    for (char c : bytes)
        out ? lines.Sent(static_cast<uint8_t>(c)) : lines.Received(static_cast<uint8_t>(c));
}

} // namespace

TEST(RecordedLines, EachReplyBelongsToTheCommandBeforeIt)
{
    RecordedLines lines;
    Send(lines, "OT00A3\r\n", true);
    Send(lines, "IOVEL10\r\n", false);
    Send(lines, "OS030105\r\n", true);
    Send(lines, "IS1E5", false); // a reply arrives in pieces
    Send(lines, "2FF\r\n", false);
    Send(lines, "OT00A3\r\n", true);
    // The line end is reversed here and must still stay out of the reply, which replaces the
    // earlier IOVEL10.
    Send(lines, "IOVEL11\n\r", false);
    EXPECT_EQ(lines.LastReplyTo("OT"), "IOVEL11");
    EXPECT_EQ(lines.LastReplyTo("OS"), "IS1E52FF");
    EXPECT_EQ(lines.LastReplyTo("OR"), "");
}

TEST(RecordedLines, NothingBeforeTheFirstCommandIsAReply)
{
    RecordedLines lines;
    Send(lines, "noise\r\n", false);
    Send(lines, "OT00A3\r\n", true);
    EXPECT_EQ(lines.LastReplyTo("no"), "");
    EXPECT_EQ(lines.LastReplyTo("OT"), "");
}

} // namespace VEL52_UNIT
} // namespace
