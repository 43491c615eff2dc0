// What a production log says, for the people who look after the line: per day
// and per port the chips passed and failed by reason, the yield, the time per
// chip and the serial numbers used, and the chips per hour. Fed one record at
// a time (a line of the JSON log, or a row of the database's chip log); a
// record is kept whole or not at all.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class JsonValue;

// The chips of one day, port or hour.
struct ReportTally {
    int Passed = 0;
    std::map<std::string, int> Failed; // by reason
    double Seconds = 0;                // of the operations of all chips
    std::vector<uint64_t> Serials;

    int FailedCount() const;
    int Chips() const { return Passed + FailedCount(); }
    // "91.7%"; "-" without chips.
    std::string Yield() const;
    // "2.41"; "-" without chips.
    std::string SecondsPerChip() const;
    // "differences 1, no answer 2"; "" when none failed.
    std::string Reasons() const;
    void Add(const ReportTally& other);
};

class ProductionReport {
public:
    // Adds one record (a JSON object); false with the reason when it is no
    // chip record (not JSON, no time, no exit code).
    bool Add(const std::string& json, std::string& error);

    int Chips() const { return all_.Chips(); }
    const ReportTally& All() const { return all_; }
    // Day ("2027-01-02", the bench's local date) -> port -> its chips. A
    // record that names its host (the database's) has "host:port".
    const std::map<std::string, std::map<std::string, ReportTally>>& Days() const { return days_; }
    // The chips of a day over all its ports.
    ReportTally Day(const std::string& day) const;
    // Each port over all days.
    std::map<std::string, ReportTally> Ports() const;
    // "2027-01-02 14" -> the chips done in that hour.
    const std::map<std::string, ReportTally>& Hours() const { return hours_; }

    // The report as text, headed by the source's name.
    std::string Text(const std::string& source) const;

    // Serial numbers as ranges in the step they show: "1-24", "1-23 step 2, 31";
    // more than four runs as their span: "100-990: 120 numbers in 37 runs".
    static std::string Ranges(std::vector<uint64_t> serials);
    // Why a chip failed: its first operation that did not end "ok", else its
    // exit code's meaning ("file error" for a chip the log could not take).
    static std::string FailureReason(const JsonValue& record);

private:
    ReportTally all_;
    std::map<std::string, std::map<std::string, ReportTally>> days_;
    std::map<std::string, ReportTally> hours_;
};
