// The simulator's programmer: replies and error codes for each kind of command,
// the succession of write blocks, blank cells, lock steps and their effects.
#include "link/Protocol.h"
#include "tools/sim/ProgrammerSim.h"

#include <gtest/gtest.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Frames the text with the link's own FrameCommand, so these tests also show that the client's
// checksum is the one the simulator expects.
std::string Send(ProgrammerSim& sim, const std::string& text)
{
    return sim.HandleLine(FrameCommand(text));
}

// 64 bytes of one value as the write command carries them.
std::string Block(uint8_t value)
{
    // The high half of the byte comes first: 3Ch is written as "3C".
    static const char digits[] = "0123456789ABCDEF";
    std::string data;
    for (int j = 0; j < 64; ++j) {
        data.push_back(digits[value >> 4]);
        data.push_back(digits[value & 15]);
    }
    return data;
}

TEST(LinkSimulator, AnswersIdentificationAndSignaturePerChip)
{
    // The last byte is 05 for the two LV types and FF for the others; the same difference decides
    // which write parameter a part accepts.
    const std::pair<const char*, const char*> cases[] = {{"AT89C51", "IS1E51FF"},   {"AT89C52", "IS1E52FF"},
                                                         {"AT89C1051", "IS1E11FF"}, {"AT89C2051", "IS1E21FF"},
                                                         {"AT89LV51", "IS1E6105"},  {"AT89LV52", "IS1E6205"}};
    for (const auto& [chip, signature] : cases) {
        ProgrammerSim sim(*FindSimChip(chip));
        EXPECT_EQ(Send(sim, "OT"), "IOVEL10");
        EXPECT_EQ(Send(sim, "OSFF"), signature) << chip;
        // The signature is the same for either parameter, so it can be asked for before the chip's
        // type is known.
        EXPECT_EQ(Send(sim, "OS03"), signature) << chip;
    }
    // Names are looked up without regard to case, and an unknown one gives a null pointer, which
    // callers have to check before using it.
    EXPECT_EQ(FindSimChip("at89c2051")->DeviceCode, 0x21);
    EXPECT_EQ(FindSimChip("AT89C55"), nullptr);
}

TEST(LinkSimulator, RefusesWhatTheFirmwareRefuses)
{
    // One simulator serves all the cases in turn. None of the writes succeeds, so 0000 is still
    // the first block due when 0080 is tried.
    ProgrammerSim sim(*FindSimChip("AT89C2051"));
    struct Case {
        std::string line;
        // An empty text here stands for a full read reply, of which only the length is checked.
        const char* reply;
    } cases[] = {
        {"OT00A4", "I#02"},                                         // checksum off by one
        {"OT", "I#00"},                                             // too short to hold a checksum
        {FrameCommand("OX02"), "I#00"},                             // unknown command
        {FrameCommand("OR070000"), "I#00"},                         // parameter out of range
        {FrameCommand("OR020040"), ""},                             // fine
        {FrameCommand("OR020041"), "I#05"},                         // not a block address
        {FrameCommand("OR020800"), "I#05"},                         // beyond the 2048 bytes
        {FrameCommand("OW020000" + std::string(126, 'F')), "I#03"}, // block too short
        {FrameCommand("OW020000" + std::string(126, 'F') + "G1"), "I#01"},
        {FrameCommand("OW000000" + std::string(128, 'F')), "I#04"}, // 5-volt parameter for a 12-volt part
        {FrameCommand("OW020080" + std::string(128, 'F')), "I#05"}, // out of succession
        {FrameCommand("OL0203"), "I#07"},                           // the 1051/2051 group has two lock bits
        {FrameCommand("OL0200"), "I#07"},
    };
    for (const Case& c : cases) {
        // The lines go in as they are, without Send, because two of them are wrongly framed on
        // purpose.
        std::string reply = sim.HandleLine(c.line);
        if (*c.reply)
            EXPECT_EQ(reply, c.reply) << c.line;
        else
            EXPECT_EQ(reply.size(), 138u) << c.line;
    }
}

TEST(LinkSimulator, ReadRepliesCarryAddressDataAndChecksum)
{
    ProgrammerSim sim(*FindSimChip("AT89C51"));
    sim.Memory()[0x40] = 0x3C;
    std::string reply = Send(sim, "OR030040");
    ASSERT_EQ(reply.size(), 138u);
    EXPECT_EQ(reply.substr(0, 6), "IR0040");
    // The byte set at 40h comes first, followed by a cell never written, which reads FF.
    EXPECT_EQ(reply.substr(6, 4), "3CFF");
    // The checksum covers everything before it, the 6 characters of header as well as the 128 of
    // data.
    EXPECT_EQ(reply.substr(134), ProgrammerSim::Checksum(reply.substr(0, 134)));
}

TEST(LinkSimulator, WritesInSuccessionOnlyToBlankCells)
{
    ProgrammerSim sim(*FindSimChip("AT89C51"));
    EXPECT_EQ(Send(sim, "OW030000" + Block(0x11)), "IO0000");
    // Cells that already hold the value to be written pass, so a client that missed a reply can
    // repeat the block.
    EXPECT_EQ(Send(sim, "OW030000" + Block(0x11)), "IO0000") << "a resend of the same data";
    EXPECT_EQ(Send(sim, "OW030040" + Block(0x22)), "IO0040");
    // After 0040 the next block is 0080; 0100 leaves one out.
    EXPECT_EQ(Send(sim, "OW030100" + Block(0x22)), "I#05");
    // Going back to 0000 is allowed by the succession, so the refusal comes from the cells: 33h
    // cannot replace 11h. The error names the first such cell.
    EXPECT_EQ(Send(sim, "OW030000" + Block(0x33)), "I#060000") << "written cells are not blank";
    sim.Memory()[0x85] = 0x00;
    // The failed write to 0000 has not disturbed the succession: 0080, next after 0040, is still
    // taken. It fails only at cell 85h, the sixth of the block.
    EXPECT_EQ(Send(sim, "OW030080" + Block(0x44)), "I#060085");
    // Cells are programmed one by one in rising order, so a failed block stays partly written
    // until the chip is erased.
    EXPECT_EQ(sim.Memory()[0x84], 0x44) << "the cells before the refused one are written";
    EXPECT_EQ(Send(sim, "OZ03"), "IO");
    EXPECT_EQ(sim.Memory()[0x84], 0xFF);
}

TEST(LinkSimulator, LockStepsProtectTheChipUntilErased)
{
    ProgrammerSim sim(*FindSimChip("AT89C51"));
    sim.Memory()[0] = 0x12;
    EXPECT_EQ(Send(sim, "OL0301"), "IO");
    // Cell 0 already holds 12h, which on an unlocked chip would pass as a resend; here even that
    // is refused.
    EXPECT_EQ(Send(sim, "OW030000" + Block(0x12)), "I#060000") << "lock bit 1 stops programming";
    EXPECT_EQ(Send(sim, "OR030000").substr(6, 2), "12");
    EXPECT_EQ(Send(sim, "OL0302"), "IO");
    // A read-locked chip gives no error. The reply is an ordinary one with 00 in place of the 12h
    // still in the cell.
    EXPECT_EQ(Send(sim, "OR030000").substr(6, 2), "00") << "lock bit 2 stops reading";
    EXPECT_EQ(Send(sim, "OL0303"), "IO");
    EXPECT_EQ(sim.LockLevel(), 3);
    // Erasing works even at the highest lock level and clears the cells along with the lock bits,
    // so the old contents never become readable again.
    EXPECT_EQ(Send(sim, "OZ03"), "IO");
    EXPECT_EQ(sim.LockLevel(), 0);
    EXPECT_EQ(Send(sim, "OR030000").substr(6, 2), "FF");
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
