// Command framing, error replies, the processor parameter and identification.
#include "tests/link/LinkFixture.h"

#include <map>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Checks how the link talks to the programmer before any data move: the checksum on a command, the
// message shown for an error reply, the parameter made from the selected chip, and the path of
// Identify from the version exchange (OT) to the signature exchange (OS with that parameter).
// Script puts canned replies behind the fake line, and each command then draws the next reply
// listed for its text. Answers queued in the user decide whether a question leads to another try
// or to the end. Tests read the result from three places: the block count returned, the messages
// shown and the commands sent. Replies are scripted or the simulator chosen before the port is
// opened.
class LinkProtocol : public LinkTest {
protected:
    // Scripted replies by command text (without checksum); a missing entry is silence.
    // A reply may be marked "(partial)" (no line end), "(cr)" (a lone CR) or
    // "(late N)" (sent N ms after the command).
    void Script(std::map<std::string, std::vector<std::string>> replies)
    {
        scripted = std::move(replies);
        line->responder = [this](const std::string& command) {
            // The last four characters are the hexadecimal sum, so "OS030105" is looked up as
            // "OS03". A command shorter than that gives an empty text.
            std::string text = command.substr(0, command.size() >= 4 ? command.size() - 4 : 0);
            auto it = scripted.find(text);
            if (it == scripted.end() || it->second.empty())
                return;
            std::string reply = it->second.front();
            // A list is used up from the front, but its last entry stays and answers every later
            // command of the same text. {"(silent)", "IOVEL10"} is therefore silent once and then
            // gives the version each time.
            if (it->second.size() > 1)
                it->second.erase(it->second.begin());
            if (reply.rfind("(partial)", 0) == 0)
                line->Deliver(reply.substr(9), 1); // no line end: the read runs into its limit
            else if (reply.rfind("(cr)", 0) == 0)
                line->Deliver(reply.substr(4) + "\r", 1); // a lone CR, then quiet
            else if (reply.rfind("(late ", 0) == 0)
                line->Reply(reply.substr(reply.find(')') + 1), std::stoull(reply.substr(6)));
            else if (reply != "(silent)")
                line->Reply(reply);
        };
    }
    // Held by the fixture because the responder shortens the lists between commands; a new call to
    // Script replaces them all.
    std::map<std::string, std::vector<std::string>> scripted;
};

TEST_F(LinkProtocol, FramesCarryTheSixteenBitSumOfTheirCharacters)
{
    // 'O' is 4F and 'T' is 54 in hexadecimal, together A3, written as four digits.
    EXPECT_EQ(FrameCommand("OT"), "OT00A3");
    EXPECT_EQ(FrameCommand("OSFF"), "OSFF012E");
    EXPECT_EQ(FrameCommand("OS01"), "OS010103");
    EXPECT_EQ(FrameCommand("OR01"
                           "0040"),
              "OR01004001C6");
    EXPECT_EQ(FrameCommand("OR031FC0"), "OR031FC001EE");
    EXPECT_EQ(FrameCommand("OL0101"), "OL0101015D");
    EXPECT_EQ(FrameCommand("OL0102"), "OL0102015E");
    EXPECT_EQ(FrameCommand("OL0103"), "OL0103015F");
    // 600 times 255 is 153000; less two times 65536 that leaves 21928, which is 55A8.
    EXPECT_EQ(FrameCommand(std::string(600, '\xFF')), std::string(600, '\xFF') + "55A8") << "kept in 16 bits";
}

// The parameter is the sum of a group bit and the voltage flag as two digits. The 51 and 52 types
// add 1, the 1051 and 2051 types add 0, and the flag adds 0 or 2: an AT89C51 at flag 2 gives 03,
// an AT89C2051 at flag 0 gives 00.
TEST_F(LinkProtocol, ProcessorParamCarriesGroupAndVoltage)
{
    struct Case {
        const char* type;
        uint8_t voltage;
        const char* param;
        int flash;
    } cases[] = {
        {"AT89C52", 2, "03", 8192},   {"AT89C51", 2, "03", 4096},   {"AT89LV51", 0, "01", 4096},
        {"AT89C2051", 0, "00", 2048}, {"AT89C1051", 2, "02", 1024}, {"AT89LV52", 2, "03", 8192},
    };
    for (const Case& c : cases) {
        SelectProcessor(c.type);
        link.Chip.VoltageFlag = c.voltage;
        EXPECT_EQ(link.Chip.Param(), c.param) << c.type;
        EXPECT_EQ(link.Chip.FlashSize(), c.flash) << c.type;
    }
    // With no type selected the parameter is FF and the size 0, so a caller that divides the size
    // into blocks gets none.
    link.Chip.Manufacturer = link.Chip.Device = -1;
    link.Chip.VoltageFlag = 0;
    EXPECT_EQ(link.Chip.Param(), "FF");
    EXPECT_EQ(link.Chip.FlashSize(), 0);
    link.Chip.Manufacturer = 0x1F; // another maker's code with a known device code
    link.Chip.Device = 0x51;
    EXPECT_EQ(link.Chip.Param(), "FF");
    EXPECT_EQ(link.Chip.FlashSize(), 0);
}

TEST_F(LinkProtocol, ErrorRepliesShowTheirMessagesOnce)
{
    // The '#' in second place makes a reply an error, whatever stands before it, and the two
    // digits after it are added to 13100 to find the text. "x#" has no digits and gets the same
    // text as code 00.
    const std::pair<const char*, int> cases[] = {{"I#00", 13100}, {"I#01", 13101}, {"I#02", 13102}, {"I#03", 13103},
                                                 {"I#04", 13104}, {"I#05", 13105}, {"I#07", 13107}, {"x#", 13100}};
    for (const auto& [reply, string] : cases) {
        user.ClearRecord();
        EXPECT_TRUE(CheckReply(link, reply)) << reply;
        ASSERT_EQ(user.messages.size(), 1u) << reply;
        EXPECT_EQ(user.messages[0].text, user.Text(string)) << reply;
        EXPECT_EQ(user.messages[0].flags, MfErrorOK);
    }
}

TEST_F(LinkProtocol, CannotWriteNamesTheAddressOnItsOwnLine)
{
    // The characters after the code 06 are the address and go into the message as they came.
    EXPECT_TRUE(CheckReply(link, "I#06012A"));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "Programmer :\rCannot write at 012A.\r(Processor not blank)");
    user.ClearRecord();
    EXPECT_TRUE(CheckReply(link, "I#06"));
    EXPECT_EQ(user.messages[0].text, "Programmer :\rCannot write at .\r(Processor not blank)")
        << "a missing address is not invented";
}

TEST_F(LinkProtocol, RepliesWithoutTheErrorMarkAreNotErrors)
{
    // "#00" has its mark in first place and "I" is too short to have one, so neither counts as an
    // error.
    for (const char* reply : {"", "I", "IOVEL10", "IS1E51FF", "#00", "IO"})
        EXPECT_FALSE(CheckReply(link, reply)) << reply;
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(LinkProtocol, UndefinedErrorCodesDoNotBorrowOtherTexts)
{
    for (const char* reply : {"I#0A", "I#GG", "I#FF"}) {
        user.ClearRecord();
        EXPECT_TRUE(CheckReply(link, reply));
        ASSERT_EQ(user.messages.size(), 1u);
        // Code 0A is ten in hexadecimal, and 13100 plus ten is the number of a text that belongs
        // to something else. The message must show the code itself instead, which reply + 2 picks
        // out after "I#".
        EXPECT_NE(user.messages[0].text, user.Text(13110)) << reply;
        EXPECT_EQ(user.messages[0].text, std::string("Programmer :\rError ") + (reply + 2) + ".");
    }
}

TEST_F(LinkProtocol, IdentifyGivesTheSelectedTypesBlocks)
{
    // A block is 64 bytes of flash: 4096 bytes make 64 blocks, 8192 make 128, 1024 make 16 and
    // 2048 make 32.
    const std::pair<const char*, int> cases[] = {
        {"AT89C51", 64}, {"AT89C52", 128}, {"AT89C1051", 16}, {"AT89C2051", 32}};
    for (const auto& [type, blocks] : cases) {
        SelectProcessor(type);
        UseSimulator(type);
        ASSERT_TRUE(OpenPort());
        EXPECT_EQ(Identify(link), blocks) << type;
        // Opening a port that is already open fails, so each type must leave it closed for the
        // next.
        link.Line.Close();
    }
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(LinkProtocol, IdentifyFlushesThenSendsVersionAndSignature)
{
    UseSimulator("AT89C51");
    ASSERT_TRUE(OpenPort());
    // These bytes wait in the input before the first command. Unless Identify drops them, they are
    // read as the reply to OT and the version is not recognised.
    line->Deliver("garbage\r\n");
    EXPECT_EQ(Identify(link), 64);
    EXPECT_EQ(line->commands, (std::vector<std::string>{"OT00A3", "OS030105"}));
}

TEST_F(LinkProtocol, AnotherFirmwareVersionStopsAfterTheVersionExchange)
{
    Script({{"OT", {"IOVEL12"}}});
    ASSERT_TRUE(OpenPort());
    EXPECT_EQ(Identify(link), 0);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "Wrong software version in\rprogrammer.");
    EXPECT_EQ(user.messages[0].flags, MfErrorOK);
    // No OS command follows, and no question either: a wrong version is final, unlike silence.
    EXPECT_EQ(CommandTexts(), std::vector<std::string>{"OT"});
}

TEST_F(LinkProtocol, AVersionWithMoreCharactersAfterIovel10Passes)
{
    Script({{"OT", {"IOVEL10 rev B"}}, {"OS03", {"IS1E51FF"}}});
    ASSERT_TRUE(OpenPort());
    EXPECT_EQ(Identify(link), 64);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(LinkProtocol, SilenceAsksToTryAgainAndYesRepeatsTheVersionExchange)
{
    Script({{"OT", {"(silent)", "IOVEL10"}}, {"OS03", {"IS1E51FF"}}});
    ASSERT_TRUE(OpenPort());
    user.answers = {CmYes};
    EXPECT_EQ(Identify(link), 64);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "No communication.\rTry again ?");
    EXPECT_EQ(user.messages[0].flags, MfErrorYesNo);
    EXPECT_EQ(CommandTexts(), (std::vector<std::string>{"OT", "OT", "OS03"}));
}

TEST_F(LinkProtocol, NoToTryAgainEndsIdentification)
{
    Script({});
    ASSERT_TRUE(OpenPort());
    user.answers = {CmNo};
    EXPECT_EQ(Identify(link), 0);
    EXPECT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(CommandTexts(), std::vector<std::string>{"OT"});
}

TEST_F(LinkProtocol, AnErrorReplyToTheVersionIsShownBeforeTheQuestion)
{
    Script({{"OT", {"I#00"}}});
    ASSERT_TRUE(OpenPort());
    // The error message takes the first answer and the question the second, so their order here
    // must match the order of the boxes.
    user.answers = {CmOK, CmNo};
    EXPECT_EQ(Identify(link), 0);
    EXPECT_EQ(user.MessageTexts(),
              (std::vector<std::string>{"Programmer :\rUnknown command.", "No communication.\rTry again ?"}));
}

TEST_F(LinkProtocol, AnotherSignatureAsksAndYesGivesTheSelectedTypesSize)
{
    Script({{"OT", {"IOVEL10"}}, {"OS03", {"IS1E52FF"}}});
    ASSERT_TRUE(OpenPort());
    user.answers = {CmYes};
    EXPECT_EQ(Identify(link), 64) << "the size of the AT89C51 selected, not of the AT89C52 reported";
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "Cannot verify processor type.\rContinue anyway ?");
    EXPECT_EQ(user.messages[0].flags, MfConfirmYesNo);

    user.ClearRecord();
    // The port is still open and the last replies of the script repeat, so the second run meets
    // the same foreign signature and only the answer differs.
    user.answers = {CmNo};
    EXPECT_EQ(Identify(link), 0);
    EXPECT_EQ(link.Chip.VoltageFlag, 2);
}

TEST_F(LinkProtocol, TheVoltageByteSetsVoltageFlag)
{
    SelectProcessor("AT89C2051");
    // The chip starts at flag 2, so the first request is OS02. The reply's last byte 05 sets the
    // flag to 0 and the next request becomes OS00, whose FF sets it back to 2. A request with any
    // other parameter would meet silence.
    Script({{"OT", {"IOVEL10"}}, {"OS02", {"IS1E2105"}}, {"OS00", {"IS1E21FF"}}});
    ASSERT_TRUE(OpenPort());
    EXPECT_EQ(Identify(link), 32);
    EXPECT_EQ(link.Chip.VoltageFlag, 0);
    EXPECT_EQ(link.Chip.Param(), "00");
    EXPECT_EQ(Identify(link), 32) << "the next signature request carries the 5-volt parameter";
    EXPECT_EQ(link.Chip.VoltageFlag, 2);
    EXPECT_EQ(CommandTexts(), (std::vector<std::string>{"OT", "OS02", "OT", "OS00"}));
}

TEST_F(LinkProtocol, WithNoProcessorSelectedContinuingAnywayGivesNothing)
{
    // The signature request then carries FF, and Yes to the question returns the size of the
    // selected type, which is 0 without one.
    link.Chip.Manufacturer = link.Chip.Device = -1;
    Script({{"OT", {"IOVEL10"}}, {"OSFF", {"IS1E51FF"}}});
    ASSERT_TRUE(OpenPort());
    user.answers = {CmYes};
    EXPECT_EQ(Identify(link), 0);
    EXPECT_EQ(user.messages.size(), 1u) << "only the question, no further message";
}

TEST_F(LinkProtocol, ASignatureReplyWithoutSEndsQuietlyUnlessItIsAnError)
{
    // The two replies serve two runs of Identify: the first lacks the S and ends it without a
    // message, the second is an error reply and is shown.
    Script({{"OT", {"IOVEL10"}}, {"OS03", {"IX1E51FF", "I#04"}}});
    ASSERT_TRUE(OpenPort());
    EXPECT_EQ(Identify(link), 0);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(Identify(link), 0);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Programmer :\rProgramming voltage out of range."});
}

TEST_F(LinkProtocol, AnIncompleteSignatureReplyAsksToTryAgain)
{
    Script({{"OT", {"IOVEL10"}}, {"OS03", {"(partial)IS1E51FF", "IS1E51FF"}}});
    ASSERT_TRUE(OpenPort());
    user.answers = {CmYes};
    EXPECT_EQ(Identify(link), 64);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"No communication.\rTry again ?"});
}

// A reply ended by a lone CR is a reply in the identification as in every other
// exchange; one without any line end is none, and a version reply with junk
// before "IOVEL" is not the version.
TEST_F(LinkProtocol, IdentifyTakesLineEndsAsEveryExchangeDoes)
{
    struct Case {
        const char* name;
        std::vector<std::string> version, signature;
        int blocks;
        std::vector<std::string> messages;
    };
    const std::string tryAgain = "No communication.\rTry again ?";
    const Case cases[] = {
        {"lone CRs", {"(cr)IOVEL10"}, {"(cr)IS1E51FF"}, 64, {}},
        {"a version without line end", {"(partial)IOVEL10", "IOVEL10"}, {"IS1E51FF"}, 64, {tryAgain}},
        {"junk before the version", {"xIOVEL10", "IOVEL10"}, {"IS1E51FF"}, 64, {tryAgain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        Script({{"OT", c.version}, {"OS03", c.signature}});
        ASSERT_TRUE(OpenPort());
        user.answers = {CmYes};
        EXPECT_EQ(Identify(link), c.blocks);
        EXPECT_EQ(user.MessageTexts(), c.messages);
        link.Line.Close();
    }
}

// A programmer takes its time over the first reply after a power-up or a long
// pause: the identification waits about three seconds for each reply. One that
// comes after two seconds is taken; one that takes four is none.
TEST_F(LinkProtocol, IdentifyWaitsAboutThreeSecondsForEachReply)
{
    struct Case {
        const char* name;
        std::string version, signature;
        int blocks;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"the version 2 s late", "(late 2000)IOVEL10", "IS1E51FF", 64, {}},
        {"the signature 2 s late", "IOVEL10", "(late 2000)IS1E51FF", 64, {}},
        {"the version 4 s late", "(late 4000)IOVEL10", "IS1E51FF", 0, {"No communication.\rTry again ?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.ClearRecord();
        Script({{"OT", {c.version}}, {"OS03", {c.signature}}});
        ASSERT_TRUE(OpenPort());
        // A No is ready in every case, so a wait that ended too early would show as a block count
        // of 0 and a question, not as a second try that succeeds.
        user.answers = {CmNo};
        EXPECT_EQ(Identify(link), c.blocks);
        EXPECT_EQ(user.MessageTexts(), c.messages);
        link.Line.Close();
        clock.Advance(10000); // the late reply of a refused case is long past
    }
}

TEST_F(LinkProtocol, TheStartUpLineCheckWaitsNineTicks)
{
    Script({});
    ASSERT_TRUE(OpenPort());
    // Yes sends OT once more and No ends the check with false, which makes two waits in silence.
    user.answers = {CmYes, CmNo};
    uint64_t start = clock.NowMs();
    EXPECT_FALSE(StartUpLineCheck(link));
    EXPECT_EQ(CommandTexts(), (std::vector<std::string>{"OT", "OT"}));
    // Two waits of 9 ticks are 18, which leaves 4 to spare; two of the 54-tick waits would take
    // 108.
    EXPECT_LE(TicksFromMs(clock.NowMs()) - TicksFromMs(start), 22u) << "two waits of about 9 ticks, not 54";

    Script({{"OT", {"IOVEL12"}}});
    user.ClearRecord();
    EXPECT_TRUE(StartUpLineCheck(link)) << "the line check does not test the version";
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(LinkProtocol, TheClosingExchangeShowsAnErrorReply)
{
    // The closing exchange sends OT as well, so its error reply is scripted under that text.
    Script({{"OT", {"I#02"}}});
    ASSERT_TRUE(OpenPort());
    ClosingExchange(link);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Programmer :\rCheck summ failed."});
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
