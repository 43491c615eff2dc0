// The terminal of a gang run: one line per port at the bottom of the output,
// redrawn in place (the port, its operation and percentage, the chips done and
// the last result), and every message printed above those lines so none is
// lost. The port threads call it at will: one mutex guards the terminal, so the
// escape sequences of two threads never mix. Between calls the cursor stands at
// the start of the line below the region, so the terminal is tidy whenever the
// run stops (at its end, or when Ctrl-C or SIGTERM ends the ports).
//
//   Checking for differences...            <- messages scroll up here
//   [sim#1] Chip 2: passed, serial 5, 1.2 s
//   sim#1  Programming  45%  2 chips, last: passed, serial 5, 1.2 s
//   sim#2  Verifying    80%  2 chips, last: passed, serial 6, 1.3 s
//   _                                        <- the cursor
#pragma once

#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

class GangDisplay {
public:
    // `results` may be `terminal` itself, or another stream on the same terminal
    // (standard output beside standard error): its lines go above the region too.
    GangDisplay(std::ostream& terminal, std::ostream& results, std::vector<std::string> tags, int width);
    ~GangDisplay();
    GangDisplay(const GangDisplay&) = delete;
    GangDisplay& operator=(const GangDisplay&) = delete;

    // The port's current operation ("Programming") and how far it is (0-100).
    void Progress(size_t port, const std::string& operation, int percent);
    // A chip done: counted, and its outcome shown until the next one.
    void ChipDone(size_t port, const std::string& outcome);
    // The port has ended: the outcome takes the place of the operation.
    void Finish(size_t port, const std::string& outcome);
    // Lines shown above the region, on the terminal or on the results stream.
    void Message(const std::string& line);
    void Result(const std::string& line);
    // Stops drawing: the region stays as last drawn, the cursor below it, and
    // later lines are plain.
    void Close();

private:
    struct PortLine {
        std::string Tag;
        std::string Operation;
        int Percent = -1; // none shown
        int Chips = 0;
        std::string Last;
    };

    std::string Format(const PortLine& port) const;
    void Redraw(size_t port);
    void Above(std::ostream& stream, const std::string& line);
    void DrawRegion();

    std::mutex mutex_;
    std::ostream& terminal_;
    std::ostream& results_;
    int width_;
    size_t tagWidth_ = 0;
    std::vector<PortLine> ports_;
    std::vector<std::string> drawn_;
    bool closed_ = false;
};
