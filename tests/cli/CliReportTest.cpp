// vel52-cli --report on a log file: the text on standard output, the page
// with --html, a torn line named and skipped, a log that cannot be read.
#include "tests/cli/CliFixture.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using CliReport = CliTest;

TEST_F(CliReport, ReportsALogAndWritesItsPageSkippingATornLine)
{
    WriteFile("log.jsonl", "{\"time\":\"2027-01-02T10:00:00+0100\",\"port\":\"sim\",\"serial\":7,\"exit_code\":0,"
                           "\"operations\":[{\"name\":\"write\",\"result\":\"ok\",\"seconds\":1.5}]}\n"
                           "{\"time\":\"2027-01-02T10:01:00+0100\",\"port\":\"sim\",\"serial\":8,\"exit_code\":5,"
                           "\"operations\":[{\"name\":\"verify\",\"result\":\"differences\",\"seconds\":0.5}]}\n"
                           "{\"time\":\"2027-01-02T10:0");
    CliRun run = Run({"--report", "log.jsonl", "--html", "page.html"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("Production report of log.jsonl: 2 chips, 1 passed, 1 failed, yield 50.0%"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(
        run.Out.find("  sim                2       1       1   50.0%    1.00  7-8                   differences 1"),
        std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("1 record skipped (not a chip record)"), std::string::npos) << run.Out;
    EXPECT_NE(run.Err.find("log.jsonl: record 3 skipped: a string without its closing quote"), std::string::npos)
        << run.Err;
    const std::string page = ReadFile(Path("page.html"));
    EXPECT_NE(page.find("<h2>2027-01-02</h2>"), std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

TEST_F(CliReport, ALogThatCannotBeReadIsAFileError)
{
    CliRun run = Run({"--report", "missing.jsonl"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("--report missing.jsonl: cannot read it: No such file or directory"), std::string::npos)
        << run.Err;
    EXPECT_TRUE(run.Out.empty());
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
