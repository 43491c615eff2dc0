// vel52-cli --report SOURCE [--html FILE]: the production report of a JSON log
// file or of the database's chip log, printed, and written as a page with
// --html. A line of the file that is no chip record is named and skipped (a
// line a crash left torn); the report says how many were.
#pragma once

#include "cli/CliOptions.h"
#include "cli/ExitCode.h"

#include <ostream>
#include <string>
#include <vector>

class ProductionReport;
class TerminalUserInterface;

class ReportRun {
public:
    ReportRun(const CliOptions& options, TerminalUserInterface& ui, std::ostream& out);
    ExitCode Run();

private:
    bool ReadFile(std::vector<std::string>& records);
    bool ReadDatabase(std::vector<std::string>& records);

    const CliOptions& options_;
    TerminalUserInterface& ui_;
    std::ostream& out_;
    std::string shown_; // the source as messages and the report name it
};
