// The serial device the user chose for each COM port in the program (Settings >
// Serial line > Device), kept per user so that the program, wherever it is started,
// and vel52-cli find the same adapter. VEL52.CFG keeps only which port is used; the
// environment's VEL52_COMn still wins over this file (link/PortDevice.h).
//
// The file is $XDG_CONFIG_HOME/vel52/ports.conf (default ~/.config/vel52/ports.conf),
// text lines:
//
//   line                                     meaning
//   COM1=/dev/serial/by-id/usb-...-port0     COM1 leads to that device
//   COM2=sim                                 COM2 starts the programmer simulator
//   # a comment, or an empty line            nothing
//   anything else                            ignored (Ignored() names it)
//
// The port is COM1 or COM2 in any case; the device an absolute path or "sim";
// spaces around either do not count. Of two lines for a port the later one wins.
// Saving writes each port's choice into its (last) line, and keeps every line it
// does not own (comments, ignored lines) as it was.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class PortSettings {
public:
    static constexpr int PortCount = 2;
    static constexpr size_t MaxFileSize = 64 * 1024; // a larger file is not this one

    struct IgnoredLine {
        int Number = 0;   // from 1
        std::string Text; // as it stands in the file
    };

    // This user's file; empty when neither XDG_CONFIG_HOME nor HOME tells where.
    static std::string UserFile();

    explicit PortSettings(std::string path = UserFile());

    // Reads the file. True when it was read or is not there (no port chosen yet);
    // false when it cannot be read (Error(): "not a file", "larger than 64 KB",
    // "cannot be read"), which leaves no port chosen and Save refusing to replace it.
    bool Load();
    // The device chosen for port 1 or 2; empty when none (or another port).
    std::string Device(int port) const;
    // Chooses the device of port 1 or 2 (empty: none); takes effect with Save.
    void SetDevice(int port, const std::string& device);
    // Writes the file as a whole or not at all, its folder made when missing
    // (mode 0700). False when it could not be written: Error() says why in a few
    // words ("its folder: Permission denied", "write: No space left on device").
    bool Save();

    const std::vector<IgnoredLine>& Ignored() const { return ignored_; }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }

    // Whether a text may stand as a port's device: "sim", or an absolute path
    // without control characters.
    static bool IsDevice(const std::string& device);

private:
    void Parse(const std::string& text);
    void TakeLine(const std::string& line);
    std::string Text() const;

    std::string path_;
    std::vector<std::string> lines_; // the file's lines as read
    std::array<std::string, PortCount> devices_;
    std::array<std::vector<size_t>, PortCount> portLines_; // each port's lines, the last one in effect
    std::vector<IgnoredLine> ignored_;
    bool readable_ = true;
    std::string error_;
};
