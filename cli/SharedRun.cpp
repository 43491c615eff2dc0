// The shared part of a vel52-cli run.
#include "cli/SharedRun.h"

#include "cli/SequenceSerialSource.h"
#include "cli/SerialNumberFile.h"
#include "cli/TerminalUserInterface.h"
#include "link/Processor.h"
#include "platform/Utility.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace {

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

// The run's identity in the database: 64 random bits, so two runs of one host
// started in the same second are still told apart.
std::string RunIdentity()
{
    uint8_t bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        uint64_t fallback = static_cast<uint64_t>(::getpid()) << 32 ^ static_cast<uint64_t>(::time(nullptr));
        std::copy_n(reinterpret_cast<const uint8_t*>(&fallback), sizeof bytes, bytes);
    }
    std::string text;
    for (uint8_t byte : bytes)
        text += NumberToHex(byte, 2);
    return text;
}

} // namespace

// Holds what the ports of a run have in common and gets it ready before the first chip. Prepare
// must succeed before the other calls: it fills the images, checks the serial number's place, and
// creates the number file and log objects if asked for. For each chip, ReserveSerial then yields a
// number, SerialImage puts it into a copy of the write image, and Log appends the record. The
// loaded images stay as they are, so each chip starts from the same data.
SharedRun::SharedRun(const CliOptions& options) : options_(options)
{
    chip_ = FindProcessorType(options_.Chip);
    ProcessorSelection selection;
    selection.Select(*chip_);
    flashSize_ = selection.FlashSize();
    if (options_.Serial)
        nextSerial_ = options_.Serial->Start;
}

ExitCode SharedRun::Load(TerminalUserInterface& ui, ImageFile& file, const std::string& name, BufferImage& image) const
{
    file = ImageFile(name, options_.Format, ImageFile::Use::Load);
    file.ForceBinary = options_.ForceBinary;
    file.EndRecordOptional = options_.NoEofOk;
    return file.Load(ui, options_.Address.value_or(0), flashSize_, chip_->Name, image);
}

ExitCode SharedRun::Prepare(TerminalUserInterface& ui, std::ostream& results)
{
    struct Wanted {
        const std::string& Name;
        ImageFile& File;
        BufferImage& Image;
    };
    for (const Wanted& wanted : {Wanted{options_.WriteFile, writeFile_, writeImage_},
                                 Wanted{options_.VerifyFile, verifyFile_, verifyImage_}}) {
        if (wanted.Name.empty())
            continue;
        ExitCode code = Load(ui, wanted.File, wanted.Name, wanted.Image);
        if (code != ExitCode::Success)
            return code;
        ImageChecksum sum = ImageChecksum::Of(wanted.Image, static_cast<size_t>(flashSize_));
        if (!imageCrc32_)
            imageCrc32_ = sum.Crc32;
        results << "Checksum:   " << sum.Text() << " (" << wanted.File.Shown << ", " << flashSize_ << " bytes)\n"
                << std::flush;
    }
    if (!options_.ReadFile.empty()) {
        readFile_ = ImageFile(options_.ReadFile, options_.Format, ImageFile::Use::Save);
        ExitCode code = readFile_.CheckWritable(ui);
        if (code != ExitCode::Success)
            return code;
    }
    if (options_.Serial) {
        ExitCode code = CheckSerialPlace(ui);
        if (code != ExitCode::Success)
            return code;
        if (!options_.SerialFile.empty())
            serialSource_ =
                std::make_unique<SerialNumberFile>(options_.SerialFile, options_.Serial->Start, options_.Serial->Step);
    }
    if (ExitCode code = OpenDatabases(ui); code != ExitCode::Success)
        return code;
    if (!options_.LogFile.empty()) {
        log_ = std::make_unique<ProductionLog>();
        std::string error;
        if (!log_->Open(options_.LogFile, error)) {
            ui.Error("--log " + options_.LogFile + ": " + error);
            return ExitCode::File;
        }
    }
    return ExitCode::Success;
}

// Once, on the image as loaded, before the first chip: a number that cannot
// fit, or would land on the image's data, stops the run before a number is spent.
ExitCode SharedRun::CheckSerialPlace(TerminalUserInterface& ui) const
{
    std::string error;
    SerialFormat format = options_.Layout();
    // The trial is a scratch copy cut to the flash size, so the test leaves the write image alone.
    // The number 0 fits every layout, so only the place is judged.
    std::vector<uint8_t> trial(writeImage_.begin(), writeImage_.begin() + flashSize_);
    if (!options_.Serial->Fits(format, static_cast<size_t>(flashSize_), error) ||
        !options_.Serial->Patch(trial, 0, format, static_cast<size_t>(flashSize_), options_.SerialOverwrite, error)) {
        ui.Error("--serial: " + error);
        return ExitCode::Usage;
    }
    return ExitCode::Success;
}

bool SharedRun::ReserveSerial(uint64_t& number, std::string& error)
{
    uint64_t largest = options_.Layout().Largest();
    if (serialSource_)
        return serialSource_->Reserve(largest, number, error);
    std::lock_guard<std::mutex> hold(counterMutex_);
    if (!serialsLeft_ || nextSerial_ > largest) {
        error = "no serial number left: the next would be past " + std::to_string(largest) + ", the largest " +
                options_.Layout().Name() + " holds";
        return false;
    }
    number = nextSerial_;
    serialsLeft_ = options_.Serial->Step <= UINT64_MAX - nextSerial_;
    nextSerial_ += options_.Serial->Step;
    return true;
}

bool SharedRun::SerialImage(uint64_t number, BufferImage& image, std::string& bytesHex, std::string& error) const
{
    std::vector<uint8_t> patched(writeImage_.begin(), writeImage_.begin() + flashSize_);
    // The layout must be the one the place was checked with, since its width decides which cells
    // are overwritten.
    SerialFormat format = options_.Layout();
    // The place was checked against the image's data before the first chip.
    if (!options_.Serial->Patch(patched, number, format, static_cast<size_t>(flashSize_), true, error))
        return false;
    // The whole buffer is copied first, then the flash part replaced, so cells beyond the flash
    // size keep their loaded values.
    image = writeImage_;
    std::copy(patched.begin(), patched.begin() + flashSize_, image.begin());
    bytesHex.clear();
    // The hex is read back from the patched image in address order, so 1 in le32 is logged as
    // 01000000.
    for (int i = 0; i < format.Width(); ++i)
        bytesHex += NumberToHex(patched[options_.Serial->Address + static_cast<size_t>(i)], 2);
    return true;
}

RecordDatabase& SharedRun::Database(const std::string& conninfo)
{
    for (auto& [given, database] : databases_)
        if (given == conninfo)
            return *database;
    databases_.emplace_back(conninfo, std::make_unique<RecordDatabase>(conninfo, stop_));
    return *databases_.back().second;
}

// Before any chip: a database that cannot be reached, refuses the program, or
// holds tables of a newer schema stops the run here.
ExitCode SharedRun::OpenDatabases(TerminalUserInterface& ui)
{
    if (options_.SerialDb.empty() && options_.LogDb.empty())
        return ExitCode::Success;
    host_ = HostName();
    runId_ = RunIdentity();
    // The run's stops (Ctrl-C, SIGTERM) count for every port: the main user
    // interface sees them all.
    stop_ = [&ui] { return ui.Interrupted(); };
    struct Wanted {
        const char* Option;
        const std::string& Conninfo;
    };
    for (const Wanted& wanted : {Wanted{"--serial-db", options_.SerialDb}, Wanted{"--log-db", options_.LogDb}}) {
        if (wanted.Conninfo.empty())
            continue;
        bool fresh = std::none_of(databases_.begin(), databases_.end(),
                                  [&](const auto& d) { return d.first == wanted.Conninfo; });
        RecordDatabase& database = Database(wanted.Conninfo);
        std::string error;
        if (fresh && !database.Open(error)) {
            ui.Error(std::string(wanted.Option) + ": " + error + "; no chip was programmed");
            return ExitCode::File;
        }
    }
    if (!options_.SerialDb.empty()) {
        auto sequence = std::make_unique<SequenceSerialSource>(Database(options_.SerialDb), options_.SequenceName(),
                                                               options_.Serial->Start, options_.Serial->Step);
        std::string error;
        if (!sequence->Open(error)) {
            ui.Error("--serial-db: " + error + "; no chip was programmed");
            return ExitCode::File;
        }
        serialSource_ = std::move(sequence);
    }
    if (!options_.LogDb.empty())
        chipTable_ = std::make_unique<ChipTable>(Database(options_.LogDb));
    return ExitCode::Success;
}

std::string SharedRun::DatabaseRecord(const ChipRecord& record) const
{
    std::string json = ProductionLog::ToJson(record);
    json.pop_back(); // the closing brace
    return json + ",\"host\":" + ProductionLog::Quote(host_) + ",\"run\":" + ProductionLog::Quote(runId_) + "}";
}

bool SharedRun::Log(const ChipRecord& record, std::string& error)
{
    std::string reason;
    bool logged = true;
    if (log_ && !log_->Append(record, reason)) {
        error = "--log " + options_.LogFile + ": " + reason;
        logged = false;
    }
    if (chipTable_) {
        std::string row = DatabaseRecord(record);
        if (!chipTable_->Insert(row, reason)) {
            error += (logged ? "" : "; ") + std::string("--log-db: the chip is not recorded (") + reason +
                     "); its record: " + row;
            logged = false;
        }
    }
    return logged;
}

bool SharedRun::DatabaseLost()
{
    return std::any_of(databases_.begin(), databases_.end(), [](auto& d) { return d.second->Lost(); });
}

bool SharedRun::ReconnectDatabases(std::string& error)
{
    for (auto& [given, database] : databases_)
        if (database->Lost() && !database->Reconnect(error))
            return false;
    return true;
}
