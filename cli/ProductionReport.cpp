// Tallying the production log.
#include "cli/ProductionReport.h"

#include "cli/JsonValue.h"

#include <algorithm>
#include <cstdio>

namespace {

// The format must take exactly one double; snprintf cuts a result longer than 31 characters.
std::string Fixed(double value, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Gives the reason for a chip whose operations name none. 129, 130, 141 and 143 are 128 plus the
// signal that stopped the run (SIGHUP, SIGINT, SIGPIPE, SIGTERM), so they share one reason.
std::string ExitReason(int status)
{
    switch (status) {
    case 1: return "refused";
    case 2: return "file error";
    case 3: return "no answer";
    case 4: return "wrong programmer or chip";
    case 5: return "differences or not blank";
    case 6: return "programmer error";
    case 129:
    case 130:
    case 141:
    case 143: return "interrupted";
    default: return "exit code " + std::to_string(status);
    }
}

// A text wider than the column is kept whole and pushes the rest of its row to the right.
std::string Padded(std::string text, size_t width, bool right = false)
{
    if (text.size() < width)
        text = right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
    return text;
}

} // namespace

int ReportTally::FailedCount() const
{
    int failed = 0;
    for (const auto& [reason, count] : Failed)
        failed += count;
    return failed;
}

// The dash keeps an empty tally from dividing by zero. 39 passed of 40 gives 100.0 * 39 / 40,
// shown as "97.5%".
std::string ReportTally::Yield() const
{
    return Chips() == 0 ? "-" : Fixed(100.0 * Passed / Chips(), "%.1f%%");
}

std::string ReportTally::SecondsPerChip() const
{
    return Chips() == 0 ? "-" : Fixed(Seconds / Chips(), "%.2f");
}

std::string ReportTally::Reasons() const
{
    std::string text;
    for (const auto& [reason, count] : Failed)
        text += (text.empty() ? "" : ", ") + reason + " " + std::to_string(count);
    return text;
}

// Serials are only appended here; Ranges sorts them and drops the duplicates.
void ReportTally::Add(const ReportTally& other)
{
    Passed += other.Passed;
    for (const auto& [reason, count] : other.Failed)
        Failed[reason] += count;
    Seconds += other.Seconds;
    Serials.insert(Serials.end(), other.Serials.begin(), other.Serials.end());
}

// The first operation whose result is not "ok" wins over the exit code, being more exact: a verify
// that ended in "differences" counts as that, while exit code 5 alone gives "differences or not
// blank".
std::string ProductionReport::FailureReason(const JsonValue& record)
{
    for (const JsonValue& operation : record["operations"].Items())
        if (operation["result"].Type() == JsonValue::Kind::String && operation["result"].Text() != "ok")
            return operation["result"].Text();
    return ExitReason(static_cast<int>(record["exit_code"].Number()));
}

// The record is checked in full before any total changes, so a refused line leaves the report as
// it was.
bool ProductionReport::Add(const std::string& json, std::string& error)
{
    JsonValue record;
    if (!JsonValue::Parse(json, record, error))
        return false;
    const std::string& time = record["time"].Text();
    // 13 characters reach just through the hour ("2024-05-01T14"), which the two substr calls for
    // the day and hour keys below rely on.
    if (record.Type() != JsonValue::Kind::Object || record["time"].Type() != JsonValue::Kind::String ||
        time.size() < 13 || record["exit_code"].Type() != JsonValue::Kind::Number) {
        error = "not a chip record (a time and an exit code are needed)";
        return false;
    }
    ReportTally chip;
    // The exit code alone decides between passed and failed; the operations only supply the
    // reason.
    if (record["exit_code"].Number() == 0)
        chip.Passed = 1;
    else
        chip.Failed[FailureReason(record)] = 1;
    for (const JsonValue& operation : record["operations"].Items())
        chip.Seconds += operation["seconds"].Number();
    if (std::optional<uint64_t> serial = record["serial"].Unsigned())
        chip.Serials.push_back(*serial);
    // The database holds the chips of several hosts, whose ports may share names.
    std::string port = record["port"].Type() == JsonValue::Kind::String ? record["port"].Text() : "?";
    if (record["host"].Type() == JsonValue::Kind::String)
        port = record["host"].Text() + ":" + port;
    all_.Add(chip);
    // The same one-chip tally goes into the total, the day and port, and the hour, which keeps the
    // three in agreement. The keys are cut from the time as logged, without converting its zone,
    // and sort by date as plain text.
    days_[time.substr(0, 10)][port].Add(chip);
    hours_[time.substr(0, 10) + " " + time.substr(11, 2)].Add(chip);
    return true;
}

ReportTally ProductionReport::Day(const std::string& day) const
{
    // A day without records gives an empty tally, and looking it up adds no entry.
    ReportTally tally;
    auto found = days_.find(day);
    if (found != days_.end())
        for (const auto& [port, chips] : found->second)
            tally.Add(chips);
    return tally;
}

std::map<std::string, ReportTally> ProductionReport::Ports() const
{
    std::map<std::string, ReportTally> ports;
    for (const auto& [day, byPort] : days_)
        for (const auto& [port, chips] : byPort)
            ports[port].Add(chips);
    return ports;
}

// The step is the smallest gap between two numbers: the ports of a gang share
// one sequence, so each port's numbers show the gang's size as their step.
std::string ProductionReport::Ranges(std::vector<uint64_t> serials)
{
    // Sorting keeps the unsigned differences below from wrapping. Duplicates have to go because a
    // gap of 0 would be taken for "no step yet".
    std::sort(serials.begin(), serials.end());
    serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
    if (serials.empty())
        return "-";
    uint64_t step = 0;
    for (size_t i = 1; i < serials.size(); ++i)
        if (step == 0 || serials[i] - serials[i - 1] < step)
            step = serials[i] - serials[i - 1];
    std::vector<std::string> runs;
    // Each pass takes the longest run that keeps to the step. 100, 104, 108, 120 has gaps 4, 4 and
    // 12, so the step is 4 and the result "100-108 step 4, 120". A lone number leaves the step at
    // 0 and forms a run by itself.
    for (size_t first = 0; first < serials.size();) {
        size_t last = first;
        while (last + 1 < serials.size() && serials[last + 1] - serials[last] == step)
            ++last;
        runs.push_back(std::to_string(serials[first]));
        if (last > first)
            runs.back() += "-" + std::to_string(serials[last]) + (step > 1 ? " step " + std::to_string(step) : "");
        first = last + 1;
    }
    // Benches sharing one sequence leave each port's numbers scattered: past a
    // few runs, the span and the count say more than the list.
    constexpr size_t MostRunsListed = 4;
    // For example 1, 2, 10, 20, 30, 40 has step 1 and five runs, and becomes "1-40: 6 numbers in 5
    // runs".
    if (runs.size() > MostRunsListed)
        return std::to_string(serials.front()) + "-" + std::to_string(serials.back()) + ": " +
               std::to_string(serials.size()) + " numbers in " + std::to_string(runs.size()) + " runs";
    std::string text;
    for (const std::string& run : runs)
        text += (text.empty() ? "" : ", ") + run;
    return text;
}

std::string ProductionReport::Text(const std::string& source) const
{
    std::string text = "Production report of " + source + ": " + std::to_string(Chips()) +
                       (Chips() == 1 ? " chip, " : " chips, ") + std::to_string(all_.Passed) + " passed, " +
                       std::to_string(all_.FailedCount()) + " failed, yield " + all_.Yield() + "\n";
    // The column widths here must match those of the heading line below.
    auto row = [](const std::string& port, const ReportTally& chips) {
        std::string line = "  " + Padded(port, 14) + Padded(std::to_string(chips.Chips()), 6, true) +
                           Padded(std::to_string(chips.Passed), 8, true) +
                           Padded(std::to_string(chips.FailedCount()), 8, true) + Padded(chips.Yield(), 8, true) +
                           Padded(chips.SecondsPerChip(), 8, true) + "  " + Padded(Ranges(chips.Serials), 20) + "  " +
                           chips.Reasons();
        // A row without failures ends in padding, which is cut off here.
        return line.erase(line.find_last_not_of(' ') + 1) + "\n";
    };
    for (const auto& [day, byPort] : days_) {
        text += "\n" + day + "\n  " + Padded("port", 14) + Padded("chips", 6, true) + Padded("passed", 8, true) +
                Padded("failed", 8, true) + Padded("yield", 8, true) + Padded("s/chip", 8, true) + "  " +
                Padded("serials", 20) + "  failed by reason\n";
        for (const auto& [port, chips] : byPort)
            text += row(port, chips);
        // The ranges are worked out anew from the serials of all ports together: one port with 1,
        // 3, 5 and another with 2, 4, 6 show "step 2" in their own rows, but "1-6" in this one.
        text += row("all ports", Day(day));
    }
    return text;
}
