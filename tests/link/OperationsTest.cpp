// The processor operations against the simulator's programmer model on a fake
// line: the order of the tests on each reply, the messages and their flags, the
// progress, Esc, COMP.TMP, lock steps and Auto.
#include "tests/link/LinkFixture.h"

#include "buffer/DumpFile.h"
#include "link/ChipOperations.h"
#include "platform/Utility.h"

#include <algorithm>
#include <array>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Ground for the operation tests: COM1 is already open on the fake line when a body starts, so
// each body only picks a chip, sets the simulator up and calls one operation. The helpers judge
// the outcome from what went over the line and from the difference file.
class LinkOperations : public LinkTest {
protected:
    void SetUp() override
    {
        // The base must go first: it installs the virtual clock and the device opener that
        // OpenPort relies on. A failed ASSERT here makes GoogleTest skip the test body.
        LinkTest::SetUp();
        ASSERT_TRUE(OpenPort());
    }

    // Addresses of the block commands sent (OR or OW), in order.
    std::vector<int> BlockAddresses(const std::string& command) const
    {
        // Digits 4 to 7 of a block command hold its address in hex, after the two letters and a
        // two-digit parameter: "OR030040" gives 0x40. A block asked for again appears again, so
        // the list also shows resends.
        std::vector<int> addresses;
        for (const std::string& text : CommandTexts())
            if (text.rfind(command, 0) == 0)
                addresses.push_back(std::stoi(text.substr(4, 4), nullptr, 16));
        return addresses;
    }

    // The step 7 is odd, so 256 bytes in a row all differ, and neighbouring blocks differ too (64
    // * 7 = 448, which is 192 modulo 256). Blocks four apart hold the same bytes, so the pattern
    // cannot tell those from each other.
    static void FillPattern(std::vector<uint8_t>& memory)
    {
        for (size_t i = 0; i < memory.size(); ++i)
            memory[i] = static_cast<uint8_t>(i * 7 + 3);
    }

    // Splits the difference file at CR LF. A tail without a line end is dropped, and a file that
    // is missing or empty gives no lines. A list without differences has two lines, the heading
    // and the rule.
    std::vector<std::string> DifferenceFileLines() const
    {
        std::string text = ReadWholeFile(DifferenceListName);
        std::vector<std::string> lines;
        size_t start = 0;
        // The search goes on behind the two characters of the line end, so an empty line would be
        // kept as an empty string.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
};

// Replaces the reply to the n-th command (1-based).
LinkOperations::Tamper ReplaceReply(int number, std::optional<std::string> replacement)
{
    // Both values are captured by copy because the hook lives on in the fixture after this
    // function returns. A replacement of nullopt leaves the command unanswered, which the link
    // meets as silence.
    return [number, replacement](int n, const std::string&, const std::string& reply) -> std::optional<std::string> {
        return n == number ? replacement : std::optional<std::string>(reply);
    };
}

// The commands of an operation on an AT89C51: OT, OS, then the blocks; command
// 3 + i is block i.
constexpr int BlockCommand(int block)
{
    // Block 0 is command 3 and block 3 is command 6. This holds only until the first resend, which
    // shifts the later blocks by one. In line->commands, which counts from 0, the same command is
    // at this number minus one.
    return 3 + block;
}

// A chip smaller than the target: 2048 / 64 = 32 blocks. The target is filled with 0x55 beforehand
// so that a write beyond the chip's size would show.
TEST_F(LinkOperations, ReadingAT89C2051TakesThirtyTwoBlocksIntoTheFirst2048Bytes)
{
    SelectProcessor("AT89C2051");
    FillPattern(UseSimulator("AT89C2051").Memory());
    std::vector<uint8_t> target(8192, 0x55);
    EXPECT_TRUE(ReadProcessor(link, target));
    std::vector<int> expected;
    for (int a = 0; a < 2048; a += 64)
        expected.push_back(a);
    EXPECT_EQ(BlockAddresses("OR"), expected);
    // The range is the chip's memory, 2048 bytes, so only that part of the target is compared
    // here.
    EXPECT_TRUE(std::equal(sim->Memory().begin(), sim->Memory().end(), target.begin()));
    EXPECT_TRUE(std::all_of(target.begin() + 2048, target.end(), [](uint8_t b) { return b == 0x55; }));
    EXPECT_EQ(CommandTexts().back(), "OT") << "the closing exchange";
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(user.progressTitles, std::vector<std::string>{"Reading (Esc)"});
    EXPECT_EQ(user.progressValues.front(), 0);
    // The progress is set for a block by its index, so the last value is 3100 / 32 = 96 and 100 is
    // not reached.
    EXPECT_EQ(user.progressValues.back(), 31 * 100 / 32);
    EXPECT_FALSE(user.progressOpen);
    // Closing a window that is not open would be counted here, so the operation must close its
    // window exactly once.
    EXPECT_EQ(user.strayProgressCloses, 0);
}

// An AT89C51 has 4096 bytes. The target's size is checked before anything is sent, so not even the
// identification goes out.
TEST_F(LinkOperations, ReadRefusesATargetSmallerThanTheProcessor)
{
    UseSimulator("AT89C51");
    std::vector<uint8_t> target(1024);
    EXPECT_FALSE(ReadProcessor(link, target));
    EXPECT_TRUE(line->commands.empty());
}

// The address in a reply is compared as a number, not as text.
TEST_F(LinkOperations, ReadAcceptsASmallLetterBlockAddress)
{
    UseSimulator("AT89C51", [](int n, const std::string&, const std::string& reply) -> std::optional<std::string> {
        if (n != BlockCommand(3))
            return reply;
        std::string lower = reply;
        // The address stands at 2 to 5 of the reply. Block 3 is the first whose address, 00C0, has
        // a letter in it.
        lower[4] = 'c'; // 00C0 -> 00c0
        return lower;
    });
    EXPECT_TRUE(ReadProcessor(link, TheBuffer()));
    EXPECT_TRUE(user.messages.empty());
}

// One faulty reply to a read: `change` takes the simulator's good reply and returns what arrives
// in its place, and `message` is the one box the user must then see.
struct BadReplyCase {
    const char* name;
    std::function<std::string(const std::string&)> change;
    const char* message;
};

// These faults end the read at once. They differ from damage in the data or the sum, which makes
// the link ask for the block again without a word to the user.
class LinkReadReplyFault : public LinkOperations, public ::testing::WithParamInterface<BadReplyCase> {};

TEST_P(LinkReadReplyFault, StopsWithItsMessageAndClosesTheExchange)
{
    // Blocks 0 to 2 are answered correctly, so the stop comes after some data has already been
    // stored.
    UseSimulator("AT89C51", [](int n, const std::string&, const std::string& reply) -> std::optional<std::string> {
        return n == BlockCommand(3) ? GetParam().change(reply) : reply;
    });
    std::vector<uint8_t> target(8192, 0x55);
    EXPECT_FALSE(ReadProcessor(link, target));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(user.messages[0].flags, MfErrorOK);
    // Block 3 (0x0C0) is in the list once: no retry follows a wrong address, a wrong length or an
    // error reply.
    EXPECT_EQ(BlockAddresses("OR"), (std::vector<int>{0x000, 0x040, 0x080, 0x0C0}));
    EXPECT_EQ(CommandTexts().back(), "OT");
    // The simulated chip is blank, so stored blocks read 0xFF while the untouched target still
    // holds 0x55. 0xBF is the last byte of block 2 and 0xC0 the first of block 3.
    EXPECT_EQ(target[0xBF], 0xFF) << "the blocks read so far stay";
    EXPECT_EQ(target[0xC0], 0x55);
}

// A good reply has 138 characters: 2 letters, 4 address digits, 128 data digits and 4 sum digits.
// The cases fix the order of the tests: the address comes before the length, so a reply wrong in
// both is an address fault, and so is one too short to hold an address. The length comes before
// the sum, or the reply of 137 would be asked for again.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkReadReplyFault,
    ::testing::Values(BadReplyCase{"WrongAddress",
                                   [](std::string r) {
                                       r[5] = '1';
                                       return r;
                                   },
                                   "Invalid block address."},
                      BadReplyCase{"NonHexAddress",
                                   [](std::string r) {
                                       r.replace(2, 4, "0G00");
                                       return r;
                                   },
                                   "Invalid block address."},
                      BadReplyCase{"WrongAddressAndLength",
                                   [](std::string r) {
                                       r[5] = '1';
                                       return r + "X";
                                   },
                                   "Invalid block address."},
                      BadReplyCase{"TooShortForAnAddress", [](std::string) { return std::string("IR00"); },
                                   "Invalid block address."},
                      BadReplyCase{"OneCharacterShort", [](std::string r) { return r.substr(0, 137); },
                                   "Communication failed.\rBlock length mismatched."},
                      BadReplyCase{"OneCharacterLong", [](std::string r) { return r + "0"; },
                                   "Communication failed.\rBlock length mismatched."},
                      BadReplyCase{"ErrorReply", [](std::string) { return std::string("I#05"); },
                                   "Programmer :\rInvalid address succession."}),
    [](const ::testing::TestParamInfo<BadReplyCase>& info) { return info.param.name; });

// Esc does not cut a block short: the block under way is received and stored, and only then does
// the read stop.
TEST_F(LinkOperations, EscDuringBlockFiveStoresItThenStops)
{
    FillPattern(UseSimulator("AT89C51").Memory());
    std::vector<uint8_t> target(8192, 0x55);
    user.PressEscAtPoll(6); // polled once after each block: blocks 0-5
    EXPECT_FALSE(ReadProcessor(link, target));
    EXPECT_EQ(BlockAddresses("OR").size(), 6u);
    // 5 * 64 + 63 = 383 is the last byte of block 5, and 384 on the next line is the first byte of
    // block 6, which was not asked for.
    EXPECT_EQ(target[5 * 64 + 63], sim->Memory()[5 * 64 + 63]);
    EXPECT_EQ(target[6 * 64], 0x55);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "Reading interrupted !");
    EXPECT_EQ(user.messages[0].flags, MfWarningOK);
    // The window closes before the message; the closing exchange follows it.
    auto closed = std::find(user.log.begin(), user.log.end(), "progress closed");
    // If the closing were missing from the log, `closed` would be the end iterator and the
    // comparison below would fail.
    auto message = std::find(user.log.begin(), user.log.end(), "message 0400: Reading interrupted !");
    EXPECT_LT(closed, message);
    EXPECT_EQ(CommandTexts().back(), "OT");
    EXPECT_EQ(user.strayProgressCloses, 0);
}

// The hook silences command 5 only. The resend is command 6 and gets its normal reply.
TEST_F(LinkOperations, AnEmptyReplyAndYesResendsTheSameBlock)
{
    UseSimulator("AT89C51", ReplaceReply(BlockCommand(2), std::nullopt));
    user.answers = {CmYes};
    EXPECT_TRUE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"No communication.\rTry again ?"});
    EXPECT_EQ(user.messages[0].flags, MfErrorYesNo);
    std::vector<int> addresses = BlockAddresses("OR");
    // An ASSERT, because the next lines index the list and must not run past its end.
    ASSERT_GE(addresses.size(), 4u);
    EXPECT_EQ(addresses[2], 0x80);
    EXPECT_EQ(addresses[3], 0x80);
    // The two commands are equal to the last character, checksum included. Commands 5 and 6 stand
    // at indexes 4 and 5.
    EXPECT_EQ(line->commands[BlockCommand(2) - 1], line->commands[BlockCommand(2)]);
    EXPECT_EQ(user.progressValues.size(), 64u) << "the progress does not move for the resend";
}

// No ends the read after block 2 was asked for once, and the closing exchange is still sent
// although the programmer was silent.
TEST_F(LinkOperations, AnEmptyReplyAndNoStops)
{
    UseSimulator("AT89C51", ReplaceReply(BlockCommand(2), std::nullopt));
    user.answers = {CmNo};
    EXPECT_FALSE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(BlockAddresses("OR").size(), 3u);
    EXPECT_EQ(CommandTexts().back(), "OT");
}

// 1024 / 64 = 16 blocks, taken from the start of the buffer; what lies behind the chip's size is
// not sent.
TEST_F(LinkOperations, ProgrammingAT89C1051SendsSixteenBlocksOfTheBuffer)
{
    SelectProcessor("AT89C1051");
    UseSimulator("AT89C1051");
    BufferImage& buffer = TheBuffer();
    // Mixing in the high byte gives each of the sixteen blocks a different first byte, such as
    // 0x40 for block 1 and 0x41 for block 5, so a block written to the wrong place shows.
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(i ^ (i >> 8));
    // Erased cells already read FF, so leaving this block out would still give the right memory.
    // Only the list of addresses below proves that it was sent.
    std::fill(buffer.begin() + 128, buffer.begin() + 192, 0xFF); // an all-FF block goes too
    EXPECT_TRUE(ProgramProcessor(link));
    std::vector<int> expected;
    for (int a = 0; a < 1024; a += 64)
        expected.push_back(a);
    EXPECT_EQ(BlockAddresses("OW"), expected);
    EXPECT_TRUE(std::equal(sim->Memory().begin(), sim->Memory().end(), buffer.begin()));
    // Index 2 is the first command after OT and OS. The parameter is 02 for this chip, where an
    // AT89C51 gets 03.
    EXPECT_EQ(CommandTexts()[2].substr(0, 8), "OW020000");
    // 2 letters, 2 parameter digits, 4 address digits and 128 data digits make 136; the 4 checksum
    // digits bring the whole line to 140.
    EXPECT_EQ(CommandTexts()[2].size(), 136u);
    EXPECT_EQ(line->commands[2].size(), 140u);
    EXPECT_EQ(user.progressTitles, std::vector<std::string>{"Programming (Esc)"});
    EXPECT_EQ(CommandTexts().back(), "OT");
}

// The chip is blank and the buffer all FF except for this one cell, so no other address can be
// refused.
TEST_F(LinkOperations, ProgrammingANonBlankCellStopsWithItsAddress)
{
    ProgrammerSim& chip = UseSimulator("AT89C51");
    chip.Memory()[0x123] = 0x00;
    TheBuffer()[0x123] = 0x5A;
    EXPECT_FALSE(ProgramProcessor(link));
    // The message is put together from text 13106, the address and text 13110.
    EXPECT_EQ(user.MessageTexts(),
              std::vector<std::string>{"Programmer :\rCannot write at 0123.\r(Processor not blank)"});
    // Cell 0x123 lies in the block 0x100 to 0x13F, and no block goes out after the refused one.
    EXPECT_EQ(BlockAddresses("OW").back(), 0x100);
    EXPECT_EQ(CommandTexts().back(), "OT");
}

// Yes to the question about the processor type is not enough: without a known type the programming
// ends before its first block.
TEST_F(LinkOperations, ProgrammingWithoutAProcessorSendsNoBlock)
{
    link.Chip.Manufacturer = link.Chip.Device = -1;
    UseSimulator("AT89C51");
    user.answers = {CmYes}; // continue anyway
    EXPECT_FALSE(ProgramProcessor(link));
    EXPECT_TRUE(BlockAddresses("OW").empty());
}

// The poll comes after the acknowledgement, so the eleventh poll belongs to block 10. That block
// is in the chip and block 11 was never sent.
TEST_F(LinkOperations, EscDuringBlockTenStopsAfterItIsAcknowledged)
{
    UseSimulator("AT89C51");
    TheBuffer().fill(0x11);
    user.PressEscAtPoll(11);
    EXPECT_FALSE(ProgramProcessor(link));
    EXPECT_EQ(BlockAddresses("OW").size(), 11u);
    // 10 * 64 + 63 = 703 is the last cell of block 10; cell 704 on the next line is still blank.
    EXPECT_EQ(sim->Memory()[10 * 64 + 63], 0x11);
    EXPECT_EQ(sim->Memory()[11 * 64], 0xFF);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Programming interrupted !"});
    EXPECT_EQ(user.messages[0].flags, MfWarningOK);
    EXPECT_EQ(CommandTexts().back(), "OT");
}

// Only a line that ended is an acknowledgement: a part reply, and a flood of
// characters without a line end (a wrong device, a programmer gone astray),
// are no reply, whose question ends the programming when it is not answered
// Yes. The blocks after it are never sent.
TEST_F(LinkOperations, APartReplyOrAFloodIsNoAcknowledgementOfAWrite)
{
    // Neither text gets a line end: one is too short to be a reply and the other runs on for 2000
    // characters.
    const std::pair<const char*, std::string> answers[] = {
        {"a part reply", "IO"},
        {"a flood", std::string(2000, 'U')},
    };
    for (const auto& [name, flood] : answers) {
        SCOPED_TRACE(name);
        const std::string answer = flood; // a lambda captures a variable, not a binding
        // Both rounds share the fixture, so the record of the first must go. UseSimulator does not
        // reset commandNumber, and without the zero the second round would start behind block 4.
        user.messages.clear();
        line->commands.clear();
        commandNumber = 0;
        // Characters left from the first round would otherwise be taken for the answer to the
        // second round's first command.
        link.Line.FlushInput();
        UseSimulator("AT89C51",
                     [this, answer](int n, const std::string&, const std::string& reply) -> std::optional<std::string> {
                         // Blocks 0 to 3 are acknowledged. From block 4 on, each command gets the
                         // bad answer, the closing exchange too.
                         if (n < BlockCommand(4))
                             return reply;
                         // Delivered straight to the line, because a text returned from the hook
                         // would go through Reply and get the CR LF that must be missing here.
                         line->Deliver(answer, 1);
                         return std::nullopt;
                     });
        EXPECT_FALSE(ProgramProcessor(link));
        EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"No communication.\rTry again ?"});
        // Blocks 0 to 4, each once: the write in doubt is not repeated without a Yes.
        EXPECT_EQ(BlockAddresses("OW").size(), 5u);
    }
}

// Differences at the very last byte of the chip and just behind it pin the end of the compared
// range.
TEST_F(LinkOperations, VerifyListsEveryDifferenceInAddressOrder)
{
    ProgrammerSim& chip = UseSimulator("AT89C51");
    BufferImage& buffer = TheBuffer();
    // The buffer starts as a copy of the chip, so only the bytes changed below can differ.
    std::copy(chip.Memory().begin(), chip.Memory().end(), buffer.begin());
    buffer[0x0010] = 0x3C;
    buffer[0x0FFF] = 0x00;
    buffer[0x1000] = 0x12; // beyond the processor: never compared
    // A value the comparison would not produce by itself, so the 0 expected below must have been
    // written by the call.
    uint16_t mark = 1234;
    EXPECT_FALSE(CompareWithBuffer(link, true, mark));
    EXPECT_EQ(mark, 0);
    std::vector<std::string> lines = DifferenceFileLines();
    // Two heading lines and two differences. A row holds the address, the buffer's byte and the
    // processor's byte, in that order.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ADDRESS : BUFFER :   \xE6"
                        "C :");
    EXPECT_EQ(lines[1], std::string(25, '\xC4'));
    EXPECT_EQ(lines[2], "0010      3C        FF");
    EXPECT_EQ(lines[3], "0FFF      00        FF");
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(user.progressTitles, std::vector<std::string>{"Comparing (Esc)"});
}

// A writer set on the link gets the list (header first, then the whole list)
// and no COMP.TMP is written; its failure is the failure to write the file.
TEST_F(LinkOperations, AComparisonHandsItsListToTheWriterOfTheLink)
{
    ProgrammerSim& chip = UseSimulator("AT89C51");
    std::copy(chip.Memory().begin(), chip.Memory().end(), TheBuffer().begin());
    TheBuffer()[0x0020] = 0x3C;
    std::vector<int> counts;
    std::string last;
    // The references to local variables are good only while this body runs; the writer is replaced
    // further down.
    link.DifferenceWriter = [&](const DifferenceList& list) {
        counts.push_back(list.Count());
        last = list.Text();
        return true;
    };
    uint16_t mark = 1;
    EXPECT_FALSE(CompareWithBuffer(link, true, mark));
    // The first call comes before any difference is known and the second after the comparison, so
    // a writer must take each list as a replacement for the one before, not as an addition.
    EXPECT_EQ(counts, (std::vector<int>{0, 1}));
    EXPECT_NE(last.find("0020      3C        FF\r\n"), std::string::npos);
    EXPECT_FALSE(FileExists(DifferenceListName));

    // The writer already fails on the heading, and the user gets one message, not one for each
    // attempt.
    link.DifferenceWriter = [](const DifferenceList&) { return false; };
    user.messages.clear();
    EXPECT_FALSE(CompareWithBuffer(link, true, mark));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].flags, MfErrorOK);
}

// Finds a read by its address instead of its number, since resends shift the numbers. The hook
// sees the full command, and the address stands at 4 to 7 in upper-case hex, as in "0040".
bool IsRead(const std::string& command, int address)
{
    return command.rfind("OR", 0) == 0 && command.substr(4, 4) == NumberToHex(static_cast<uint32_t>(address), 4);
}

// A reply damaged on the line is never taken: not hex, or without its sum, it is
// asked for again; the operations then see the chip as it is.
struct DamageCase {
    const char* name;
    int damagedRequests;                      // of block 1, one after another
    std::function<void(std::string&)> damage; // applied to each of them
};

// Damage is bound to block 1, not block 0, so the run has already seen a valid sum when it
// strikes. That matters for replies damaged twice in the same way, which would otherwise look like
// firmware without sums.
class LinkDamagedReplies : public LinkOperations, public ::testing::WithParamInterface<DamageCase> {
protected:
    // Block 1's replies, damaged as the case says; every other reply as the chip sends it.
    void DamageBlockOne()
    {
        UseSimulator("AT89C51",
                     [this](int, const std::string& command, const std::string& reply) -> std::optional<std::string> {
                         std::string changed = reply;
                         // Counting the damaged requests lets a later resend through, so the link
                         // can recover by itself.
                         if (IsRead(command, 0x40) && damaged_ < GetParam().damagedRequests) {
                             ++damaged_;
                             GetParam().damage(changed);
                         }
                         return changed;
                     });
        // Filled only now because UseSimulator builds a new chip. The simulator makes its replies
        // when commands arrive, so they carry this pattern.
        FillPattern(sim->Memory());
    }
    // How many requests of block 1 were damaged so far. Setting it back to 0 arms the damage for
    // another operation in the same test.
    int damaged_ = 0;
};

TEST_P(LinkDamagedReplies, ReadingTakesOnlyAnUndamagedReply)
{
    DamageBlockOne();
    std::vector<uint8_t> target(8192, 0x55);
    EXPECT_TRUE(ReadProcessor(link, target));
    EXPECT_TRUE(std::equal(sim->Memory().begin(), sim->Memory().end(), target.begin()));
    EXPECT_TRUE(user.messages.empty());
    // A damaged reply costs exactly one more request: 65 reads for a single fault, 66 for two in a
    // row.
    EXPECT_EQ(BlockAddresses("OR").size(), 64u + GetParam().damagedRequests);
}

// Damage taken as data would show here as a false difference or a chip that is not blank.
TEST_P(LinkDamagedReplies, VerifyAndBlankCheckFindNoDifferenceTheChipDoesNotHave)
{
    DamageBlockOne();
    std::copy(sim->Memory().begin(), sim->Memory().end(), TheBuffer().begin());
    uint16_t mark = 1;
    EXPECT_TRUE(CompareWithBuffer(link, false, mark));
    // Only the two heading lines, so the flipped digits did not reach the list.
    EXPECT_EQ(DifferenceFileLines().size(), 2u);
    // Arms the damage again; without this the blank check would meet only good replies.
    damaged_ = 0;
    sim->Memory().assign(sim->Memory().size(), 0xFF);
    EXPECT_TRUE(BlankCheck(link, false));
    EXPECT_TRUE(user.messages.empty());
}

// Data byte k stands at 6 + 2 * k and the sum at 134 to 137. Position 10 is thus the first digit
// of byte 2, 16 is byte 5, 20 is byte 7, and 136 lies in the sum. Each flip picks a digit other
// than the one there: with the pattern, byte 2 of block 1 is D1 and arrives as 01.
INSTANTIATE_TEST_SUITE_P(
    Faults, LinkDamagedReplies,
    ::testing::Values(DamageCase{"DataDigitFlipped", 1, [](std::string& r) { r[10] = r[10] == '0' ? '1' : '0'; }},
                      DamageCase{"DataNotHex", 1, [](std::string& r) { r.replace(6 + 2 * 5, 2, "G1"); }},
                      DamageCase{"SumDigitFlipped", 1, [](std::string& r) { r[136] = r[136] == '0' ? '1' : '0'; }},
                      DamageCase{"SmallLetterData", 1, [](std::string& r) { r[7] = 'x'; }},
                      DamageCase{"TwiceInARow", 2, [](std::string& r) { r[20] = r[20] == 'A' ? 'B' : 'A'; }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// Each reply for block 1 is damaged, so the silent retries run out. The user is asked after the
// third.
TEST_F(LinkOperations, ThreeDamagedRepliesAskAndNoStopsWithTheBlocksBefore)
{
    UseSimulator("AT89C51",
                 [](int, const std::string& command, const std::string& reply) -> std::optional<std::string> {
                     std::string changed = reply;
                     // Position 8 is the first digit of data byte 1.
                     if (IsRead(command, 0x40))
                         changed[8] = 'Z';
                     return changed;
                 });
    FillPattern(sim->Memory());
    std::vector<uint8_t> target(8192, 0x55);
    user.answers = {CmNo};
    EXPECT_FALSE(ReadProcessor(link, target));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"No communication.\rTry again ?"});
    EXPECT_EQ(user.messages[0].flags, MfErrorYesNo);
    // Three requests for block 1 and a single question, not a question for each damaged reply.
    EXPECT_EQ(BlockAddresses("OR"), (std::vector<int>{0x00, 0x40, 0x40, 0x40}));
    EXPECT_TRUE(std::equal(sim->Memory().begin(), sim->Memory().begin() + 64, target.begin()));
    EXPECT_TRUE(std::all_of(target.begin() + 64, target.end(), [](uint8_t b) { return b == 0x55; }))
        << "nothing of the damaged block is taken";
    EXPECT_EQ(CommandTexts().back(), "OT");
}

TEST_F(LinkOperations, YesAfterThreeDamagedRepliesAsksForTheBlockAgain)
{
    int damaged = 0;
    UseSimulator("AT89C51",
                 [&damaged](int, const std::string& command, const std::string& reply) -> std::optional<std::string> {
                     std::string changed = reply;
                     // The counter moves only on reads of block 2, because && stops at the first
                     // false. The first four replies are bad: three lead to the question, the
                     // fourth comes after Yes and is retried silently, and the fifth is good.
                     if (IsRead(command, 0x80) && damaged++ < 4)
                         changed[136] = 'G';
                     return changed;
                 });
    user.answers = {CmYes};
    EXPECT_TRUE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"No communication.\rTry again ?"});
    // 63 blocks asked for once and one asked for five times make 68 requests.
    EXPECT_EQ(BlockAddresses("OR").size(), 63u + 5u) << "block 2 asked for five times";
}

// Firmware that does not sum its replies repeats them exactly: after one block
// asked for twice, the sum is not looked at again in that run.
TEST_F(LinkOperations, FirmwareWithoutSumsIsReadAtFullSpeedAfterTheFirstBlock)
{
    UseSimulator("AT89C51",
                 [](int, const std::string& command, const std::string& reply) -> std::optional<std::string> {
                     std::string changed = reply;
                     // Blanks take the place of the four sum digits, so the reply keeps its 138
                     // characters and passes the test of its length.
                     if (command.rfind("OR", 0) == 0)
                         changed.replace(134, 4, "    ");
                     return changed;
                 });
    FillPattern(sim->Memory());
    std::vector<uint8_t> target(8192, 0x55);
    EXPECT_TRUE(ReadProcessor(link, target));
    EXPECT_TRUE(std::equal(sim->Memory().begin(), sim->Memory().end(), target.begin()));
    // 64 blocks and one repeat of block 0. Two equal replies are the proof that the sum is missing
    // by nature and not by damage.
    EXPECT_EQ(BlockAddresses("OR").size(), 65u);
    EXPECT_TRUE(user.messages.empty());
    // The next run finds out again.
    line->commands.clear();
    // The finding belongs to one run: 65 requests again, not 64.
    EXPECT_TRUE(ReadProcessor(link, target));
    EXPECT_EQ(BlockAddresses("OR").size(), 65u);
}

// Once a run has seen valid sums, a reply without one is damage, not firmware.
TEST_F(LinkOperations, AfterValidSumsAReplyRepeatedWithoutItsSumIsStillRefused)
{
    UseSimulator("AT89C51",
                 [](int, const std::string& command, const std::string& reply) -> std::optional<std::string> {
                     std::string changed = reply;
                     // Blocks 0 and 1 arrive with good sums first. Block 2 then repeats exactly,
                     // which would be accepted at the start of a run but is refused here.
                     if (IsRead(command, 0x80))
                         changed.replace(134, 4, "0000");
                     return changed;
                 });
    user.answers = {CmNo};
    EXPECT_FALSE(ReadProcessor(link, TheBuffer()));
    // Blocks 0 and 1 once each and block 2 three times, then the question, which No ends.
    EXPECT_EQ(BlockAddresses("OR").size(), 2u + 3u);
}

// SetUp filled the buffer with FF and the simulated chip is blank, so the two are equal without
// further work.
TEST_F(LinkOperations, EqualContentsAreAnnouncedOnlyWhenVerbose)
{
    UseSimulator("AT89C51");
    uint16_t mark = 77;
    EXPECT_TRUE(CompareWithBuffer(link, true, mark));
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Processor and buffer\rare the same contents."});
    EXPECT_EQ(user.messages[0].flags, MfInformationOK);
    // The list is written even when nothing differs, so a list from an earlier comparison cannot
    // be mistaken for this one.
    EXPECT_EQ(DifferenceFileLines().size(), 2u);
    user.ClearRecord();
    EXPECT_TRUE(CompareWithBuffer(link, false, mark));
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(LinkOperations, AComparisonThatNeverStartedLeavesOnlyTheHeader)
{
    // An old list from an earlier comparison must not survive.
    {
        // The block closes the stream, so the old line is in the file before the comparison
        // replaces it.
        std::ofstream old(DifferenceListName);
        old << "0000      00        11\r\n";
    }
    // Nobody answers now, so the identification fails and no block is read.
    line->responder = nullptr;
    user.answers = {CmNo};
    uint16_t mark = 0;
    EXPECT_FALSE(CompareWithBuffer(link, true, mark));
    // ScanNotStarted tells the caller that there is no result to show, as opposed to 0, which
    // stands for a comparison that ran, even one that was stopped.
    EXPECT_EQ(mark, ScanNotStarted);
    EXPECT_EQ(DifferenceFileLines().size(), 2u);
}

TEST_F(LinkOperations, ADifferenceListThatCannotBeWrittenIsNotShown)
{
    // A directory with the file's name makes the writing fail. The heading is written before the
    // first command, so the fault is found before the programmer is addressed.
    std::filesystem::create_directory(DifferenceListName); // COMP.TMP cannot be replaced
    UseSimulator("AT89C51");
    uint16_t mark = 0;
    EXPECT_FALSE(CompareWithBuffer(link, true, mark));
    EXPECT_EQ(mark, ScanNotStarted);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Cannot write to file."});
    EXPECT_TRUE(line->commands.empty()) << "nothing is asked of the programmer";
}

TEST_F(LinkOperations, EscDuringVerifyKeepsTheDifferencesFoundSoFar)
{
    UseSimulator("AT89C51");
    TheBuffer()[0x20] = 0x00;
    TheBuffer()[0x200] = 0x00;
    // The second poll follows block 1. Address 0x20 lies in block 0 and is found; 0x200 lies in
    // block 8 and is not reached.
    user.PressEscAtPoll(2);
    uint16_t mark = 0;
    EXPECT_FALSE(CompareWithBuffer(link, true, mark));
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Reading interrupted !"});
    std::vector<std::string> lines = DifferenceFileLines();
    // Two heading lines and the one difference: the interrupted list is still written out.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(0, 4), "0020");
}

// Both bad bytes lie in block 1, and only the lower address is reported.
TEST_F(LinkOperations, BlankCheckStopsAtTheFirstByteThatIsNotFF)
{
    ProgrammerSim& chip = UseSimulator("AT89C51");
    chip.Memory()[0x41] = 0x3C;
    chip.Memory()[0x42] = 0x00;
    EXPECT_FALSE(BlankCheck(link, true));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Processor not blank.\rFound byte 3C at address 0041"});
    EXPECT_EQ(user.messages[0].flags, MfInformationOK);
    // Block 1 is the last one asked for; the other 62 are not needed once a byte is found.
    EXPECT_EQ(BlockAddresses("OR"), (std::vector<int>{0x00, 0x40}));
    EXPECT_EQ(CommandTexts().back(), "OT");
    EXPECT_EQ(user.progressTitles, std::vector<std::string>{"Verifying (Esc)"});
    EXPECT_FALSE(std::filesystem::exists(DifferenceListName)) << "the blank check writes no file";
}

TEST_F(LinkOperations, ABlankProcessorIsAnnouncedOnlyWhenVerbose)
{
    UseSimulator("AT89C51");
    EXPECT_TRUE(BlankCheck(link, true));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Processor is blank."});
    user.ClearRecord();
    EXPECT_TRUE(BlankCheck(link, false));
    EXPECT_TRUE(user.messages.empty());
}

// The processor is identified before the question is put, so No still leaves OT and OS on the line
// but no erase.
TEST_F(LinkOperations, EraseAsksFirstWhenVerbose)
{
    FillPattern(UseSimulator("AT89C51").Memory());
    user.answers = {CmNo};
    EXPECT_FALSE(EraseProcessor(link, true));
    EXPECT_EQ(CommandTexts(), (std::vector<std::string>{"OT", "OS03"}));
    user.answers = {CmYes};
    EXPECT_TRUE(EraseProcessor(link, true));
    EXPECT_EQ(CommandTexts().back(), "OZ03") << "no closing exchange after an erase";
    EXPECT_EQ(user.MessageTexts(),
              (std::vector<std::string>{"Are you sure to erase ?", "Are you sure to erase ?", "Processor erased."}));
    EXPECT_EQ(user.messages[0].flags, MfConfirmYesNo);
    EXPECT_EQ(user.messages[2].flags, MfInformationOK);
    EXPECT_TRUE(std::all_of(sim->Memory().begin(), sim->Memory().end(), [](uint8_t b) { return b == 0xFF; }));
    // An erase is a single command, so it opens no progress window.
    EXPECT_TRUE(user.progressTitles.empty());
}

TEST_F(LinkOperations, EraseFailuresSayWhatTheProgrammerSaid)
{
    // Command 3 is the erase, after OT and OS. The digits behind "I#" select the message: 04 shows
    // text 13104.
    UseSimulator("AT89C51", ReplaceReply(3, std::string("I#04")));
    EXPECT_FALSE(EraseProcessor(link, false));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Programmer :\rProgramming voltage out of range."});

    user.ClearRecord();
    // UseSimulator goes on counting where the last one stopped, so without this zero command 3
    // would not come again.
    commandNumber = 0;
    UseSimulator("AT89C51", ReplaceReply(3, std::nullopt));
    EXPECT_FALSE(EraseProcessor(link, false));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"No answer from programmer."});
    EXPECT_EQ(user.messages[0].flags, MfWarningOK);

    user.ClearRecord();
    commandNumber = 0;
    // A line that arrived but is neither the acknowledgement nor an error reply. The erase still
    // counts as failed, only without a message.
    UseSimulator("AT89C51", ReplaceReply(3, std::string("IX")));
    EXPECT_FALSE(EraseProcessor(link, false));
    EXPECT_TRUE(user.messages.empty()) << "any other reply ends silently";
}

TEST_F(LinkOperations, AllLockBitsOfAnAT89C51GoOutInOrder)
{
    UseSimulator("AT89C51"); // a 12-volt part: parameter 03
    user.lockChoices = {2};
    LockBitsCommand(link);
    EXPECT_EQ(user.lockDialogs, std::vector<UserInterface::LockDialog>{UserInterface::LockDialog::Lock51});
    // The first two commands are the identification, OT and OS.
    std::vector<std::string> sent(line->commands.begin() + 2, line->commands.end());
    // The last four digits are the sum of the character codes before them: O and L give 9B, "0301"
    // gives C4, together 015F. Each step raises one digit by one, and the sum with it.
    EXPECT_EQ(sent, (std::vector<std::string>{"OL0301015F", "OL03020160", "OL03030161"}));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Lock bits set."});
    EXPECT_EQ(user.waitNotices, std::vector<std::string>{"Setting lock bits."});
    EXPECT_FALSE(user.waitOpen);
    EXPECT_EQ(sim->LockLevel(), 3);
}

// With parameter 01 in place of 03 one digit is two lower, so the sums are two lower as well: 015D
// instead of 015F.
TEST_F(LinkOperations, LockFramesWithParameterOneMatchTheirChecksums)
{
    // A 5-volt AT89LV51 answers 05: parameter 01 from then on.
    SelectProcessor("AT89LV51");
    UseSimulator("AT89LV51");
    user.lockChoices = {2};
    LockBitsCommand(link);
    std::vector<std::string> sent(line->commands.begin() + 2, line->commands.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"OL0101015D", "OL0102015E", "OL0103015F"}));
}

// The dialog for this group has its own numbering: choice 1 already stands for all bits, where the
// 51 group uses choice 2.
TEST_F(LinkOperations, BothLockBitsOfAnAT89C2051AreTwoSteps)
{
    SelectProcessor("AT89C2051");
    UseSimulator("AT89C2051");
    user.lockChoices = {1};
    LockBitsCommand(link);
    EXPECT_EQ(user.lockDialogs, std::vector<UserInterface::LockDialog>{UserInterface::LockDialog::Lock2051});
    std::vector<std::string> sent = CommandTexts();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()), (std::vector<std::string>{"OL0201", "OL0202"}));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Lock bits set."});
}

// Command 4 is the second lock step. The first is already done and stays done; only the third is
// held back.
TEST_F(LinkOperations, AnUnacknowledgedLockStepStopsTheRest)
{
    UseSimulator("AT89C51", ReplaceReply(4, std::string("IX")));
    user.lockChoices = {2};
    LockBitsCommand(link);
    EXPECT_EQ(CommandTexts().size(), 4u) << "OT, OS, two lock steps: not the third";
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"No answer from programmer."});
    EXPECT_FALSE(user.waitOpen);
}

// The dialog comes after the identification, so those two commands are on the line, but no lock
// step and no message follow.
TEST_F(LinkOperations, LeavingTheLockDialogSendsNothing)
{
    UseSimulator("AT89C51");
    user.lockChoices = {-1};
    LockBitsCommand(link);
    EXPECT_EQ(CommandTexts(), (std::vector<std::string>{"OT", "OS03"}));
    EXPECT_TRUE(user.messages.empty());
}

// Choice 3 of this dialog locks nothing. The first answer starts the run and the second declines
// to repeat it.
TEST_F(LinkOperations, AutoWithNoneErasesProgramsAndVerifiesWithoutLocking)
{
    FillPattern(UseSimulator("AT89C51").Memory());
    TheBuffer().fill(0x42);
    user.answers = {CmYes, CmNo};
    user.lockChoices = {3};
    AutoSequence(link);
    EXPECT_EQ(user.lockDialogs, std::vector<UserInterface::LockDialog>{UserInterface::LockDialog::Auto51});
    std::vector<std::string> texts = CommandTexts();
    for (const std::string& text : texts)
        EXPECT_NE(text.substr(0, 2), "OL");
    // The chip held the pattern before, so the 64 blocks could not have been written without this
    // erase.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "OZ03"), 1);
    EXPECT_EQ(BlockAddresses("OW").size(), 64u);
    EXPECT_EQ(BlockAddresses("OR").size(), 64u);
    EXPECT_TRUE(std::all_of(sim->Memory().begin(), sim->Memory().end(), [](uint8_t b) { return b == 0x42; }));
    EXPECT_EQ(user.MessageTexts(),
              (std::vector<std::string>{"Are you sure to erase, write\r and verify ?", "Repeat AUTO again ?"}));
}

TEST_F(LinkOperations, AutoLocksAfterAGoodVerifyAndRepeatsOnYes)
{
    SelectProcessor("AT89C2051");
    UseSimulator("AT89C2051");
    TheBuffer().fill(0x24);
    // Start, repeat once, then stop: two passes.
    user.answers = {CmYes, CmYes, CmNo};
    user.lockChoices = {1}; // "All bits" of the 1051/2051 group: steps 01 and 02
    AutoSequence(link);
    EXPECT_EQ(user.lockDialogs.size(), 1u) << "one dialog for all passes";
    std::vector<std::string> texts = CommandTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "OZ02"), 2);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "OL0201"), 2);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "OL0202"), 2);
    // Erase, programming and verify each identify the processor, and the two block operations each
    // close their exchange. That leaves no OT for the lock steps.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "OT"), 2 * (3 + 2))
        << "three identifications and two closing exchanges a pass";
    EXPECT_EQ(user.messages.size(), 3u)
        << "the question and the repeat question twice; the lock result is not announced";
}

TEST_F(LinkOperations, AutoEndsThePassSilentlyWhenTheVerifyFindsDifferences)
{
    UseSimulator("AT89C51",
                 [](int, const std::string& command, const std::string& reply) -> std::optional<std::string> {
                     // Only full block replies are changed; error replies and the answers to other
                     // commands pass as they are.
                     if (command.rfind("OR", 0) != 0 || reply.size() != 138)
                         return reply;
                     std::string changed = reply;
                     // The sum is left as it was, so no block of this run has a valid one. The
                     // link then treats the programmer as one that does not sum its replies and
                     // takes the wrong bytes as data, which is what lets the differences appear.
                     changed.replace(6, 2, "00"); // the first byte of every block reads wrong
                     return changed;
                 });
    TheBuffer().fill(0x42);
    user.answers = {CmYes, CmNo};
    user.lockChoices = {0};
    AutoSequence(link);
    for (const std::string& text : CommandTexts())
        EXPECT_NE(text.substr(0, 2), "OL") << "differences skip the lock steps";
    EXPECT_EQ(user.MessageTexts(),
              (std::vector<std::string>{"Are you sure to erase, write\r and verify ?", "Repeat AUTO again ?"}));
    // The two heading lines and one difference for each of the 64 blocks.
    EXPECT_EQ(DifferenceFileLines().size(), 2u + 64u);
}

TEST_F(LinkOperations, AutoSkipsTheRestOfAPassAfterAFailedErase)
{
    UseSimulator("AT89C51", ReplaceReply(3, std::string("I#04")));
    // The message about the failed erase is a box too and comes between the two questions, so its
    // OK stands between Yes and No in the queue.
    user.answers = {CmYes, CmOK, CmNo};
    user.lockChoices = {2};
    AutoSequence(link);
    // The pass ends with the refused erase: no block is written to a chip that may not be blank,
    // and nothing is locked.
    EXPECT_EQ(CommandTexts(), (std::vector<std::string>{"OT", "OS03", "OZ03"}));
    EXPECT_EQ(user.MessageTexts().back(), "Repeat AUTO again ?");
}

// There are two ways out before the first command: No to the question, which opens no lock dialog,
// and leaving the lock dialog after Yes.
TEST_F(LinkOperations, LeavingTheAutoDialogsSendsNothing)
{
    UseSimulator("AT89C51");
    user.answers = {CmNo};
    AutoSequence(link);
    EXPECT_TRUE(user.lockDialogs.empty());
    user.answers = {CmYes};
    user.lockChoices = {-1};
    AutoSequence(link);
    EXPECT_TRUE(line->commands.empty());
    EXPECT_EQ(user.messages.size(), 2u) << "no repeat question either";
}

TEST_F(LinkOperations, WithNoProcessorAutoOffersTheChoicesOfThe51Group)
{
    link.Chip.Manufacturer = link.Chip.Device = -1;
    UseSimulator("AT89C51");
    user.answers = {CmYes};
    AutoSequence(link);
    EXPECT_EQ(user.lockDialogs, std::vector<UserInterface::LockDialog>{UserInterface::LockDialog::Auto51});
}

} // namespace

// Two boxes appear: the programmer's own error, then the general one for a step without
// acknowledgement. A reply such as "IX" brings only the second.
TEST_F(LinkOperations, AnErrorReplyToALockStepIsShownThenNoAnswer)
{
    UseSimulator("AT89C51", ReplaceReply(3, std::string("I#07")));
    user.lockChoices = {2};
    LockBitsCommand(link);
    EXPECT_EQ(CommandTexts().size(), 3u) << "OT, OS and the first lock step only";
    EXPECT_EQ(user.MessageTexts(),
              (std::vector<std::string>{"Programmer :\rLock bits value out of range.", "No answer from programmer."}));
    EXPECT_EQ(user.messages[0].flags, MfErrorOK);
    EXPECT_EQ(user.messages[1].flags, MfWarningOK);
}

// The first OT stays unanswered and No ends the attempt, so OS is not sent and the user is not
// offered a choice for an unidentified chip.
TEST_F(LinkOperations, AFailedIdentificationOffersNoLockDialog)
{
    line->responder = nullptr;
    user.answers = {CmNo};
    LockBitsCommand(link);
    EXPECT_TRUE(user.lockDialogs.empty());
    EXPECT_EQ(CommandTexts(), std::vector<std::string>{"OT"});
}

TEST_F(LinkOperations, AComparisonReplyWrongInAddressAndLengthIsAnAddressFault)
{
    UseSimulator("AT89C51", [](int n, const std::string&, const std::string& reply) -> std::optional<std::string> {
        // Block 1 is command 4, so block 0 has been compared before the fault comes.
        if (n != BlockCommand(1))
            return reply;
        std::string changed = reply;
        // 0040 becomes 0041 and the added X makes 139 characters. As in reading, the address is
        // judged before the length.
        changed[5] = '1';
        return changed + "X";
    });
    TheBuffer()[0x10] = 0x00;
    // Set to the value for "not started", so the 0 expected below shows that the call changed it.
    uint16_t mark = ScanNotStarted;
    EXPECT_FALSE(CompareWithBuffer(link, true, mark));
    EXPECT_EQ(mark, 0) << "the caller shows what was found before the stop";
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Invalid block address."});
    EXPECT_EQ(user.messages[0].flags, MfErrorOK);
    EXPECT_EQ(BlockAddresses("OR"), (std::vector<int>{0x00, 0x40}));
    EXPECT_EQ(CommandTexts().back(), "OT");
    std::vector<std::string> lines = DifferenceFileLines();
    // The difference from block 0 is kept although the comparison ended on a fault.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "0010      00        FF");
}

TEST_F(LinkOperations, EscDuringABlankCheckStopsAfterTheBlockWithItsProgressSteps)
{
    SelectProcessor("AT89C2051");
    UseSimulator("AT89C2051");
    // The fourth poll follows block 3, so four blocks are read and four progress values are shown.
    user.PressEscAtPoll(4);
    EXPECT_FALSE(BlankCheck(link, true));
    EXPECT_EQ(user.progressTitles, std::vector<std::string>{"Verifying (Esc)"});
    EXPECT_EQ(user.progressValues, (std::vector<int>{0, 3, 6, 9})) << "block i of 32 shows i * 100 / 32";
    EXPECT_EQ(BlockAddresses("OR"), (std::vector<int>{0x00, 0x40, 0x80, 0xC0}));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Reading interrupted !"});
    EXPECT_EQ(user.messages[0].flags, MfWarningOK);
    EXPECT_EQ(CommandTexts().back(), "OT");
    EXPECT_FALSE(user.progressOpen);
}

namespace {

// A user who asks the program to end as soon as stopWhen holds: the program's end
// arriving while an operation or a step of Auto runs.
class StoppingUser : public ScriptedUser {
public:
    using ScriptedUser::ScriptedUser;
    // Asked anew at each poll, so it can follow the traffic on the line. While it is empty no stop
    // is requested.
    std::function<bool()> stopWhen;
    bool StopRequested() override { return stopWhen && stopWhen(); }
};

// The stop comes once `count` commands of kind `during` are on the line. The last three numbers
// are the totals of OW, OR and OL commands expected when Auto has returned.
struct AutoStopCase {
    const char* name;
    const char* during; // the command kind of the step under way
    int count;          // how many of them were sent when the stop came
    size_t writes, reads, lockSteps;
};

// Runs the operations with a user who can ask for a stop. The link talks to `stopping`, so answers
// and checks must go there and not to the fixture's own `user`.
class LinkStopRequest : public LinkOperations, public ::testing::WithParamInterface<AutoStopCase> {
protected:
    void SetUp() override
    {
        // The port is opened by the base setup, still with the fixture's user; the users are
        // exchanged only afterwards.
        LinkOperations::SetUp();
        UseLinkTexts(stopping);
        link.SetUser(&stopping);
    }

    size_t Sent(const std::string& kind) const
    {
        // Kept in one variable because each call returns a new vector, and begin and end must come
        // from the same one.
        const std::vector<std::string> texts = CommandTexts();
        return static_cast<size_t>(
            std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(kind, 0) == 0; }));
    }

    StoppingUser stopping{false};
};

// Each step starts only when no stop was asked for, and a block operation ends
// before its next block: nothing that cannot be taken back follows the stop, no
// interruption is announced and the repeat question is not asked.
TEST_P(LinkStopRequest, NoStepFollowsAStopRequest)
{
    const AutoStopCase& c = GetParam();
    UseSimulator("AT89C51");
    TheBuffer().fill(0x42);
    stopping.answers = {CmYes};
    stopping.lockChoices = {2}; // "All bits": three lock steps
    // The number of commands sent only grows, so once the stop is requested it stays requested for
    // the rest of the run.
    stopping.stopWhen = [this, &c] { return Sent(c.during) >= static_cast<size_t>(c.count); };
    AutoSequence(link);
    EXPECT_EQ(Sent("OZ"), 1u) << "one erase, before the stop";
    EXPECT_EQ(Sent("OW"), c.writes);
    EXPECT_EQ(Sent("OR"), c.reads);
    EXPECT_EQ(Sent("OL"), c.lockSteps);
    // Only the opening question was put. No second answer is queued, as the repeat question must
    // not come.
    EXPECT_EQ(stopping.MessageTexts(), std::vector<std::string>{"Are you sure to erase, write\r and verify ?"});
    EXPECT_FALSE(stopping.progressOpen);
    EXPECT_FALSE(stopping.waitOpen);
}

// A stop in the verify shows 64 writes but 5 reads, and one in the first lock step leaves the
// other two unsent. In each case the step's command that was already sent is the last of its kind.
INSTANTIATE_TEST_SUITE_P(Cases, LinkStopRequest,
                         ::testing::Values(AutoStopCase{"DuringTheErase", "OZ", 1, 0, 0, 0},
                                           AutoStopCase{"DuringProgramming", "OW", 5, 5, 0, 0},
                                           AutoStopCase{"DuringTheVerify", "OR", 5, 64, 5, 0},
                                           AutoStopCase{"DuringTheFirstLockStep", "OL", 1, 64, 64, 1}),
                         [](const ::testing::TestParamInfo<AutoStopCase>& info) { return info.param.name; });

// A stop closes the block operation with its closing exchange, as any other end.
TEST_F(LinkStopRequest, AStoppedProgrammingStillClosesTheExchange)
{
    UseSimulator("AT89C51");
    stopping.stopWhen = [this] { return Sent("OW") >= 3; };
    EXPECT_FALSE(ProgramProcessor(link));
    EXPECT_EQ(Sent("OW"), 3u);
    EXPECT_EQ(CommandTexts().back(), "OT");
    // A stop is silent, unlike Esc, which announces "Programming interrupted !" for the same early
    // end.
    EXPECT_TRUE(stopping.messages.empty());
}

} // namespace

// An adapter pulled out in the middle of a read: Yes to "Try again ?" opens the
// port anew; when that fails, the reason and the question come in one box, and
// once the device is back the same block is asked for again.
TEST_F(LinkOperations, TryAgainAfterAHangUpReopensThePortAndSaysWhyItCannot)
{
    UseSimulator("AT89C51", [this](int n, const std::string&, const std::string& reply) -> std::optional<std::string> {
        // The command is recorded before the responder runs, so this request for block 3 counts
        // although the line breaks during it. The numbers keep rising, so the break happens only
        // once.
        if (n != BlockCommand(3))
            return reply;
        line->hungUp = true;
        // The next attempt to open must fail as well, or the second box with the reason would not
        // appear.
        openError = SerialOpenError::NoSuchDevice;
        return std::nullopt;
    });
    int opensBefore = 0;
    user.answerHook = [&](const std::string& text, uint16_t) -> uint16_t {
        // Only the second box names the adapter. The first gets a plain Yes, with the device still
        // gone.
        if (text.find("no adapter") != std::string::npos) { // plugged in again before this Yes
            line->hungUp = false;
            openError = SerialOpenError::None;
            // Taken at the moment the device returns, so the check below counts only the opening
            // that follows this Yes, not the failed ones before it.
            opensBefore = opens;
        }
        return CmYes;
    };
    EXPECT_TRUE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(user.MessageTexts(),
              (std::vector<std::string>{"No communication.\rTry again ?",
                                        "COM1: no adapter. Settings >\rSerial line > Device chooses it\rTry again ?"}));
    EXPECT_EQ(opens, opensBefore + 1) << "the port opened anew";
    std::vector<int> addresses = BlockAddresses("OR");
    // 3 * 64 = 0xC0: once before the break and once after the port is open again.
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), 3 * 64), 2) << "block 3 asked for again";
}

} // namespace VEL52_UNIT
} // namespace
