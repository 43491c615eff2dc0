// "No communication. Try again ?" answered with Esc: the box gives Cancel, which
// stops the operation as No does, wherever the question comes (the version, the
// signature, a block read, a block write). Only Yes sends the command again.
#include "tests/link/LinkFixture.h"

#include "link/ChipOperations.h"

#include <algorithm>
#include <functional>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class LinkTryAgain : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ASSERT_TRUE(OpenPort());
    }

    // How often the command line was sent, checksum and all.
    long Sent(const std::string& command) const
    {
        return std::count(line->commands.begin(), line->commands.end(), command);
    }
};

// The commands of an operation on an AT89C51: OT, OS, then the blocks.
constexpr int VersionCommand = 1, SignatureCommand = 2, ThirdBlockCommand = 5;

TEST_F(LinkTryAgain, EscStopsLikeNo)
{
    struct Case {
        const char* name;
        int silentCommand; // 1-based; the simulator leaves it unanswered
        std::function<bool(LinkContext&)> operation;
    };
    const Case cases[] = {
        {"the version", VersionCommand, [](LinkContext& l) { return Identify(l) != 0; }},
        {"the signature", SignatureCommand, [](LinkContext& l) { return Identify(l) != 0; }},
        {"a block read", ThirdBlockCommand, [](LinkContext& l) { return ReadProcessor(l, TheBuffer()); }},
        {"a block write", ThirdBlockCommand, [](LinkContext& l) { return ProgramProcessor(l); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.ClearRecord();
        line->commands.clear();
        commandNumber = 0;
        const int silent = c.silentCommand;
        UseSimulator("AT89C51", [silent](int n, const std::string&, const std::string& reply) {
            return n == silent ? std::nullopt : std::optional<std::string>(reply);
        });
        // Esc, then No in case Esc asked for more: a second question shows the fault.
        user.answers = {CmCancel, CmNo};
        EXPECT_FALSE(c.operation(link));
        EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"No communication.\rTry again ?"});
        ASSERT_GE(line->commands.size(), static_cast<size_t>(silent));
        EXPECT_EQ(Sent(line->commands[static_cast<size_t>(silent) - 1]), 1) << "the unanswered command sent again";
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
