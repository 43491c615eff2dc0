// What every link of a vel52-cli run shares: the options, the chip type, the
// image files loaded and checked once (standard input can be read only once,
// and a gang run programs the same image through every port), the source of
// serial numbers (one sequence for all ports: a counter of the process, a
// --serial-file or a --serial-db sequence) and the production logs (the JSON
// file, the database's chip table).
#pragma once

#include "buffer/Buffer.h"
#include "cli/CliOptions.h"
#include "cli/ExitCode.h"
#include "cli/ImageChecksum.h"
#include "cli/ImageFile.h"
#include "cli/ProductionLog.h"
#include "cli/SerialSource.h"
#include "records/ChipTable.h"
#include "records/RecordDatabase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class TerminalUserInterface;
struct ProcessorType;

class SharedRun {
public:
    explicit SharedRun(const CliOptions& options);

    // Loads and checks the files, shows the checksums of the images, checks the
    // serial number's place on the image as loaded, opens the log. Anything that
    // can fail before a programmer is asked fails here.
    ExitCode Prepare(TerminalUserInterface& ui, std::ostream& results);

    const CliOptions& Options() const { return options_; }
    const ProcessorType& Chip() const { return *chip_; }
    int FlashSize() const { return flashSize_; }
    const ImageFile& WriteFile() const { return writeFile_; }
    const ImageFile& VerifyFile() const { return verifyFile_; }
    const ImageFile& ReadFile() const { return readFile_; }
    const BufferImage& WriteImage() const { return writeImage_; }
    const BufferImage& VerifyImage() const { return verifyImage_; }
    // The CRC-32 of the image programmed (of the one compared without -w).
    std::optional<uint32_t> ImageCrc32() const { return imageCrc32_; }

    // Reserves the next serial number: from the --serial-file or the
    // --serial-db sequence when given, else from a counter of this process;
    // thread safe, never the same number twice.
    bool ReserveSerial(uint64_t& number, std::string& error);
    // The image with the number written at its place; the bytes in hex for the log.
    bool SerialImage(uint64_t number, BufferImage& image, std::string& bytesHex, std::string& error) const;

    // Appends a chip's line to the log file and inserts its row into the
    // database's chip log (those given); false with the reasons, each naming
    // its log. A row the database did not take is written whole into the
    // reason, so the record survives on standard error.
    bool Log(const ChipRecord& record, std::string& error);

    // Whether a database of the run has gone away (its last use failed on a
    // broken connection).
    bool DatabaseLost();
    // Connects again to the databases that went away; false with the reason.
    bool ReconnectDatabases(std::string& error);
    // The record as the database keeps it: the log's JSON object with the host
    // and the run's identity.
    std::string DatabaseRecord(const ChipRecord& record) const;

private:
    ExitCode Load(TerminalUserInterface& ui, ImageFile& file, const std::string& name, BufferImage& image) const;
    ExitCode CheckSerialPlace(TerminalUserInterface& ui) const;
    ExitCode OpenDatabases(TerminalUserInterface& ui);
    RecordDatabase& Database(const std::string& conninfo);

    const CliOptions& options_;
    const ProcessorType* chip_ = nullptr;
    int flashSize_ = 0;
    ImageFile writeFile_;
    ImageFile verifyFile_;
    ImageFile readFile_;
    BufferImage writeImage_{};
    BufferImage verifyImage_{};
    std::optional<uint32_t> imageCrc32_;

    std::unique_ptr<SerialSource> serialSource_;
    // One connection per database named (--serial-db and --log-db may name the same).
    std::vector<std::pair<std::string, std::unique_ptr<RecordDatabase>>> databases_;
    std::unique_ptr<ChipTable> chipTable_;
    std::string host_;
    std::string runId_;
    std::function<bool()> stop_;
    std::mutex counterMutex_;
    uint64_t nextSerial_ = 0;
    bool serialsLeft_ = true;
    std::unique_ptr<ProductionLog> log_;
};
