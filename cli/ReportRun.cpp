// The report command.
#include "cli/ReportRun.h"

#include "cli/ProductionReport.h"
#include "cli/ReportPage.h"
#include "cli/TerminalUserInterface.h"
#include "platform/AtomicFile.h"
#include "platform/WholeFile.h"
#include "records/ChipTable.h"
#include "records/ConnectionText.h"
#include "records/RecordDatabase.h"

#include <cerrno>
#include <cstring>

namespace {

// Years of a line's chips are some hundred megabytes; more is no log.
constexpr size_t LargestLog = size_t{1} << 30;

} // namespace

// Options, user interface and stream are kept by reference and must outlive this object.
ReportRun::ReportRun(const CliOptions& options, TerminalUserInterface& ui, std::ostream& out)
    : options_(options), ui_(ui), out_(out)
{
}

bool ReportRun::ReadFile(std::vector<std::string>& records)
{
    shown_ = options_.ReportSource;
    std::string text;
    WholeFileRead how;
    how.MaxBytes = LargestLog;
    how.AcceptPipes = true;
    // Cleared first, so that a value left by an earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    WholeFileStatus status = ReadWholeFile(options_.ReportSource, how, text);
    if (status != WholeFileStatus::Read) {
        std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
        ui_.Error("--report " + shown_ + ": " +
                  (status == WholeFileStatus::NotRegular ? "not a regular file"
                   : status == WholeFileStatus::TooLarge ? "larger than a production log can be (1 GB)"
                                                         : "cannot read it" + reason));
        return false;
    }
    // Splits at newlines. A last line without one still counts, and empty lines are dropped, so
    // record numbers in warnings count only the lines with text: "a", an empty line and "b" are
    // records 1 and 2.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            records.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool ReportRun::ReadDatabase(std::vector<std::string>& records)
{
    RecordDatabase database(options_.ReportSource, [this] { return ui_.Interrupted(); });
    shown_ = database.Shown();
    std::string error;
    ChipTable table(database);
    // The table is read only once the database is open; error holds the reason of whichever step
    // failed.
    if (!database.Open(error) || !table.ReadAll(records, error)) {
        ui_.Error("--report: " + error);
        return false;
    }
    return true;
}

ExitCode ReportRun::Run()
{
    std::vector<std::string> records;
    if (!(IsConnectionString(options_.ReportSource) ? ReadDatabase(records) : ReadFile(records)))
        return ExitCode::File;
    ProductionReport report;
    int skipped = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        std::string error;
        // A bad record costs only itself: it is named by its place, counted from 1, and the rest
        // are still added.
        if (!report.Add(records[i], error)) {
            ui_.Warning(shown_ + ": record " + std::to_string(i + 1) + " skipped: " + error);
            ++skipped;
        }
    }
    out_ << report.Text(shown_);
    if (skipped > 0)
        out_ << "\n"
             << skipped
             << (skipped == 1 ? " record skipped (not a chip record)\n" : " records skipped (not chip records)\n");
    // The text report is out before the page is tried, so a failed page changes the exit code but
    // loses no printed result.
    out_ << std::flush;
    if (!options_.HtmlFile.empty() && !WriteFileAtomically(options_.HtmlFile, ReportPage::Html(report, shown_))) {
        ui_.Error("--html " + options_.HtmlFile + ": cannot write it");
        return ExitCode::File;
    }
    return ExitCode::Success;
}
