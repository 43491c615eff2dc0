// The production report from a small log: tallies per day and port, failure
// reasons, serial ranges, lines that are no records; the page's tables and
// charts without anything fetched from a network; the JSON reader under it.
#include "cli/ProductionReport.h"
#include "cli/JsonValue.h"
#include "cli/ReportPage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Checks the production report from log line to page. Record builds one JSON log line, FixtureLog
// strings such lines into a small log, and Fixture feeds them one by one to ProductionReport::Add;
// the tests then compare the tallies, the text, the HTML made from the same report, and the JSON
// parser by itself. Each test builds its own report, so they can run in any order. Record pastes
// its arguments in unescaped: serial goes in without quotes so that "null" becomes a JSON null,
// and a port with quotes in it must arrive already escaped.
std::string Record(const std::string& time, const std::string& port, const std::string& serial, int exitCode,
                   const std::string& operations)
{
    return R"({"time":")" + time + R"(","port":")" + port +
           R"(","chip":"AT89C52","signature":"1E52FF","image":"b.hex",)"
           R"("image_crc32":"0A1B2C3D","serial":)" +
           serial + R"(,"serial_bytes":null,"operations":[)" + operations + R"(],"differences":null,"exit_code":)" +
           std::to_string(exitCode) + "}";
}

// The seconds add up to 2.000 here and in Differ, which gives the 2.00 s/chip expected below.
const std::string Ok =
    R"({"name":"erase","result":"ok","seconds":0.250},{"name":"write","result":"ok","seconds":1.750})";
const std::string Differ =
    R"({"name":"write","result":"ok","seconds":1.000},{"name":"verify","result":"differences","seconds":1.000})";

// Two days, two ports of a gang sharing one sequence (1, 3, 5 and 2, 4), one
// chip failed in its verify, one whose record the log could not take.
std::vector<std::string> FixtureLog()
{
    // The last two records share port and time and still count as two chips. The last has no
    // serial and no operations.
    return {
        Record("2027-01-02T09:10:00+0100", "sim#1", "1", 0, Ok),
        Record("2027-01-02T09:10:01+0100", "sim#2", "2", 0, Ok),
        Record("2027-01-02T09:12:00+0100", "sim#1", "3", 5, Differ),
        Record("2027-01-02T10:00:00+0100", "sim#2", "4", 0, Ok),
        Record("2027-01-02T10:01:00+0100", "sim#1", "5", 2, Ok),
        "{\"time\":\"2027-01-02T10:02:00+01", // torn by a crash
        Record("2027-01-03T08:00:00+0100", "sim#1", "20", 0, Ok),
        Record("2027-01-03T08:00:00+0100", "sim#1", "null", 3, ""),
    };
}

ProductionReport Fixture(int* skipped = nullptr)
{
    ProductionReport report;
    for (const std::string& line : FixtureLog()) {
        std::string error;
        // A refused line is counted and the loop goes on, so one torn line does not cost the
        // records after it.
        if (!report.Add(line, error) && skipped)
            ++*skipped;
    }
    return report;
}

TEST(ProductionReport, TalliesEachDayAndPortWithReasonsYieldAndSerials)
{
    int skipped = 0;
    ProductionReport report = Fixture(&skipped);
    EXPECT_EQ(skipped, 1);
    // Eight lines less the torn one; serials 1, 2, 4 and 20 passed, and 4 of 7 is 57.1%.
    EXPECT_EQ(report.Chips(), 7);
    const std::string text = report.Text("log.jsonl");
    // Failed chips keep their place in the serial ranges. The reason follows the exit code: serial
    // 5 has only ok operations, yet its code 2 is told as a file error. On the second day the chip
    // without operations counts as 0 seconds, so (2 + 0) / 2 gives 1.00, and its null serial is
    // left out of the range.
    EXPECT_EQ(
        text,
        "Production report of log.jsonl: 7 chips, 4 passed, 3 failed, yield 57.1%\n"
        "\n2027-01-02\n"
        "  port           chips  passed  failed   yield  s/chip  serials               failed by reason\n"
        "  sim#1              3       1       2   33.3%    2.00  1-5 step 2            differences 1, file error 1\n"
        "  sim#2              2       2       0  100.0%    2.00  2-4 step 2\n"
        "  all ports          5       3       2   60.0%    2.00  1-5                   differences 1, file error 1\n"
        "\n2027-01-03\n"
        "  port           chips  passed  failed   yield  s/chip  serials               failed by reason\n"
        "  sim#1              2       1       1   50.0%    1.00  20                    no answer 1\n"
        "  all ports          2       1       1   50.0%    1.00  20                    no answer 1\n");
    // The hours are 09 and 10 on the first day and 08 on the second; 09:10:00, 09:10:01 and
    // 09:12:00 share the first.
    EXPECT_EQ(report.Hours().size(), 3u);
    EXPECT_EQ(report.Hours().at("2027-01-02 09").Chips(), 3);
}

TEST(ProductionReport, SerialRangesFollowTheStepTheyShow)
{
    // Input may be unsorted and hold duplicates. One step serves the whole list: in the
    // nine-number case it is 1, so 1, 3, 5, 9, 11 and 20 each stand alone and 30-32 is the seventh
    // run, too many to list. The last case needs exact 64-bit arithmetic, as a double cannot tell
    // the two numbers apart.
    const struct {
        std::vector<uint64_t> Serials;
        const char* Ranges;
    } cases[] = {
        {{}, "-"},
        {{7}, "7"},
        {{3, 1, 2, 2}, "1-3"},
        {{1, 2, 3, 10, 11, 20}, "1-3, 10-11, 20"},
        {{100, 110, 120, 140}, "100-120 step 10, 140"},
        {{1, 3, 5, 9, 11, 20, 30, 31, 32}, "1-32: 9 numbers in 7 runs"},
        {{18446744073709551614u, 18446744073709551613u}, "18446744073709551613-18446744073709551614"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProductionReport::Ranges(c.Serials), c.Ranges);
}

TEST(ProductionReport, RecordsThatAreNoChipRecordsAreRefused)
{
    // In turn: empty, not an object, no exit code, no time, a time too short, an exit code that is
    // a string. A refusal must give a reason and leave the tallies untouched.
    for (const char* line :
         {"", "[]", "{\"time\":\"2027-01-02T09:10:00+0100\"}", "{\"exit_code\":0}",
          "{\"time\":\"2027\",\"exit_code\":0}", "{\"time\":\"2027-01-02T09:10:00+0100\",\"exit_code\":\"0\"}"}) {
        ProductionReport report;
        std::string error;
        EXPECT_FALSE(report.Add(line, error)) << line;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(report.Chips(), 0);
    }
}

TEST(ReportPage, IsOnePageWithTablesAndChartsAndNothingToFetch)
{
    ProductionReport report = Fixture();
    std::string error;
    // The port is escaped for JSON here, so the report holds <b>&"port" and the page has to escape
    // it again for HTML.
    ASSERT_TRUE(report.Add(Record("2027-01-03T09:00:00+0100", "<b>&\\\"port\\\"", "30", 0, Ok), error)) << error;
    const std::string html = ReportPage::Html(report, "log <1>.jsonl");
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    // The bare "//" also catches addresses that leave out their scheme.
    for (const char* remote : {"http:", "https:", "//", "<script", "<link", "src=", "url(", "@import"})
        EXPECT_EQ(html.find(remote), std::string::npos) << remote;
    size_t charts = 0;
    // Stepping one past each match keeps find from returning the same chart for ever.
    for (size_t at = 0; (at = html.find("<svg ", at)) != std::string::npos; ++at)
        ++charts;
    EXPECT_EQ(charts, 3u);
    for (const char* shown : {"Chips per hour", "Failures by reason", "Chips per port", "<h2>2027-01-02</h2>",
                              "<td>sim#1</td><td>3</td><td>1</td><td>2</td><td>33.3%</td><td>2.00</td>",
                              "&lt;b&gt;&amp;&quot;port&quot;", "log &lt;1&gt;.jsonl", "differences: 1 failed"})
        EXPECT_NE(html.find(shown), std::string::npos) << shown;
    EXPECT_EQ(html.find("<b>&"), std::string::npos);
}

TEST(ReportPage, AMonthOfHoursFitsItsChartOnAPage)
{
    ProductionReport report;
    std::string error;
    for (int day = 1; day <= 30; ++day)
        for (int hour = 0; hour < 24; ++hour) {
            char time[40];
            std::snprintf(time, sizeof time, "2027-01-%02dT%02d:00:00+0100", day, hour);
            ASSERT_TRUE(report.Add(Record(time, "sim", "null", 0, Ok), error)) << error;
        }
    const std::string html = ReportPage::Html(report, "month.jsonl");
    // The search text is 12 characters long, so svg + 12 is the first digit of the width; stod
    // stops at the closing quote.
    size_t svg = html.find("<svg width=\"");
    ASSERT_NE(svg, std::string::npos);
    double width = std::stod(html.substr(svg + 12));
    // 30 days of 24 hours make 720 columns, at most 1.33 units each within 960. The lower bound
    // keeps the chart from shrinking to a sliver.
    EXPECT_LE(width, 960);
    EXPECT_GE(width, 900);
}

TEST(JsonValue, ReadsWhatTheLogWritesAndRefusesWhatIsNoJson)
{
    JsonValue value;
    std::string error;
    ASSERT_TRUE(JsonValue::Parse(
        R"( {"a": [1, -2.5e3, true, null], "s": "\u00e9\"\\\n\ud83d\ude00", "n": 18446744073709551615} )", value,
        error))
        << error;
    EXPECT_EQ(value["a"].Items().size(), 4u);
    EXPECT_DOUBLE_EQ(value["a"].Items()[1].Number(), -2500);
    EXPECT_EQ(value["s"].Text(), "\xc3\xa9\"\\\n\xf0\x9f\x98\x80");
    // 2^64 - 1 has more digits than a double keeps, so the integer must not pass through one.
    EXPECT_EQ(value["n"].Unsigned(), 18446744073709551615u);
    EXPECT_FALSE(value["a"].Items()[1].Unsigned());
    EXPECT_TRUE(value["missing"].IsNull());
    // Among these are a leading zero, a high surrogate without its partner, text after the value,
    // a raw tab inside a string, and a hundred nested arrays never closed.
    const std::vector<std::string> bad{"",
                                       "{",
                                       "{\"a\":}",
                                       "[1,]",
                                       "01",
                                       "1.",
                                       "\"a",
                                       "\"\\x\"",
                                       "\"\\ud800\"",
                                       "{\"a\":1} x",
                                       "nul",
                                       "\"tab\there\"",
                                       std::string(100, '[')};
    for (const std::string& text : bad)
        EXPECT_FALSE(JsonValue::Parse(text, value, error)) << text;
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
