// The common ground of the link tests: a virtual clock, a scripted user who sees
// the real texts, a fresh working directory, COM1 on a fake line, and the
// simulator's programmer model answering in-process when a test asks for it.
#pragma once

#include "buffer/Buffer.h"
#include "link/LinkContext.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "link/SerialLine.h"
#include "link/SerialPort.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "tests/link/FakeSerialDevice.h"
#include "tests/support/ScratchWorkingDirectory.h"
#include "tests/support/ScriptedUser.h"
#include "tools/sim/ProgrammerSim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

// The texts the link shows, as the string list holds them.
inline void UseLinkTexts(ScriptedUser& user)
{
    const std::pair<int, const char*> texts[] = {
        {13000, "No communication.\rTry again ?"},
        {13002, "Processor and buffer\rare the same contents."},
        {13004, "Processor is blank."},
        {13005, "Are you sure to erase, write\r and verify ?"},
        {13006, "Repeat AUTO again ?"},
        {13009, "ADDRESS : BUFFER :   \xE6"
                "C :"},
        {13010, "Wrong software version in\rprogrammer."},
        {13020, "No communication.\rTry again ?"},
        {13022, "Programming interrupted !"},
        {13023, "Reading interrupted !"},
        {13024, "Programming (Esc)"},
        {13030, "Reading (Esc)"},
        {13031, "Verifying (Esc)"},
        {13032, "Comparing (Esc)"},
        {13035, "Invalid block address."},
        {13037, "Communication failed.\rBlock length mismatched."},
        {13040, "Cannot verify processor type.\rContinue anyway ?"},
        {13041, "Are you sure to erase ?"},
        {13042, "No answer from programmer."},
        {13043, "Processor erased."},
        {13050, "Lock bits"},
        {13055, "Lock bits set."},
        {13056, "Setting lock bits."},
        {13100, "Programmer :\rUnknown command."},
        {13101, "Programmer :\rInvalid byte in block."},
        {13102, "Programmer :\rCheck summ failed."},
        {13103, "Programmer :\rEnd of block not received."},
        {13104, "Programmer :\rProgramming voltage out of range."},
        {13105, "Programmer :\rInvalid address succession."},
        {13106, "Programmer :\rCannot write at "},
        {13107, "Programmer :\rLock bits value out of range."},
        {13110, "(Processor not blank)"},
        {11050, "Cannot write to file."},
    };
    for (const auto& [number, text] : texts)
        user.SetText(number, text);
}

// A working directory of its own for the test's temporary files.
// A fresh working directory for each test.
class LinkTestDirectory : public testsupport::ScratchWorkingDirectory {
public:
    LinkTestDirectory() : ScratchWorkingDirectory("vel52-link") {}
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LinkTest : public ::testing::Test {
public:
    // The simulator's model answers every command line on the fake line. A
    // tamper hook sees (1-based command number, command, reply) and may change
    // the reply, or return nullopt to leave the command unanswered.
    using Tamper =
        std::function<std::optional<std::string>(int number, const std::string& command, const std::string& reply)>;

protected:
    void SetUp() override
    {
        SetClock(&clock);
        UseLinkTexts(user);
        line = std::make_shared<FakeLine>();
        link.Line.SetDeviceOpener([this](const std::string& portName) {
            ++opens;
            openedPort = portName;
            SerialOpenResult result;
            if (openError != SerialOpenError::None) {
                result.Error = openError;
                result.Detail = "/dev/fake: refused";
                return result;
            }
            result.Device = std::make_unique<FakeSerialDevice>(line);
            result.Detail = openDetail;
            return result;
        });
        link.Line.SetPortName("COM1");
        SelectProcessor("AT89C51");
        link.Chip.VoltageFlag = 2;
        TheBuffer().fill(0xFF);
    }

    void TearDown() override
    {
        link.Line.Close();
        link.Line.SetDeviceOpener(nullptr);
        SetClock(nullptr);
        link.Chip.Manufacturer = link.Chip.Device = -1;
        link.Chip.VoltageFlag = 2;
    }

    void SelectProcessor(const std::string& name)
    {
        const ProcessorType* type = FindProcessorType(name);
        ASSERT_NE(type, nullptr) << name;
        link.Chip.Manufacturer = ManufacturerAtmel;
        link.Chip.Device = type->DeviceCode;
    }

    bool OpenPort(const std::string& name = "COM1")
    {
        link.Line.SetPortName(name);
        return link.Line.Open();
    }

    ProgrammerSim& UseSimulator(const std::string& chip, Tamper tamperWith = nullptr)
    {
        const SimChipType* type = FindSimChip(chip);
        EXPECT_NE(type, nullptr);
        sim = std::make_unique<ProgrammerSim>(*type);
        tamper = std::move(tamperWith);
        line->responder = [this](const std::string& command) {
            ++commandNumber;
            std::optional<std::string> reply = sim->HandleLine(command);
            if (tamper)
                reply = tamper(commandNumber, command, *reply);
            if (reply)
                line->Reply(*reply);
        };
        return *sim;
    }

    // The commands sent, without checksums: "OT", "OS03", "OR010000" ...
    std::vector<std::string> CommandTexts() const
    {
        std::vector<std::string> texts;
        for (const std::string& command : line->commands)
            texts.push_back(command.size() >= 4 ? command.substr(0, command.size() - 4) : command);
        return texts;
    }

    VirtualClock clock;
    ScriptedUser user;
    LinkContext link{TheBuffer(), &user};
    LinkTestDirectory scratch;
    std::shared_ptr<FakeLine> line;
    std::unique_ptr<ProgrammerSim> sim;
    Tamper tamper;
    int commandNumber = 0;
    int opens = 0;
    std::string openedPort; // the name the last open asked for
    SerialOpenError openError = SerialOpenError::None;
    std::string openDetail; // what a successful open says of the device
};
