// The event driver's quit request: a closed window asks the program (which may
// answer it either way), a second close before the answer and a signal insist.
#include "platform/display/EventDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Replays scripted sequences of quit requests on a fresh driver and checks the reason and the
// insisted flag that remain. A table row holds the calls and both expected results, and a loop
// gives each row its own EventDriver, so nothing carries over between rows. The second test
// follows the keyboard side, where the same requests come out of GetKey as key codes, and then
// checks that Reset clears the quit state.
struct QuitCase {
    const char* Name;
    std::function<void(EventDriver&)> Requests;
    QuitReason Reason;
    bool Insisted;
};

TEST(QuitRequest, ACloseAsksASecondCloseAndASignalInsist)
{
    const auto close = [](EventDriver& d) { d.RequestQuit(QuitReason::WindowClosed); };
    const auto signal = [](EventDriver& d) { d.RequestQuit(QuitReason::Signal); };
    // The rows with several steps capture close and signal by reference, so the table must not
    // outlive this function body.
    const QuitCase cases[] = {
        {"nothing", [](EventDriver&) {}, QuitReason::None, false},
        {"one close", close, QuitReason::WindowClosed, false},
        {"two closes",
         [&](EventDriver& d) {
             close(d);
             close(d);
         },
         QuitReason::WindowClosed, true},
        {"a signal", signal, QuitReason::Signal, true},
        {"a close, then a signal",
         [&](EventDriver& d) {
             close(d);
             // The signal replaces the reason as well as insisting: WindowClosed becomes Signal.
             signal(d);
         },
         QuitReason::Signal, true},
        {"a signal, then a close",
         [&](EventDriver& d) {
             signal(d);
             // The later close must not overwrite the stronger reason, so Signal stays.
             close(d);
         },
         QuitReason::Signal, true},
        {"a close confirmed",
         [&](EventDriver& d) {
             close(d);
             d.ConfirmQuit();
         },
         QuitReason::WindowClosed, true},
        {"a close withdrawn",
         [&](EventDriver& d) {
             close(d);
             d.WithdrawQuit();
         },
         QuitReason::None, false},
        {"a close withdrawn, then another",
         [&](EventDriver& d) {
             close(d);
             d.WithdrawQuit();
             // The withdrawal also forgets that a close was seen, so this one counts as a first
             // close and only asks.
             close(d);
         },
         QuitReason::WindowClosed, false},
        {"two closes cannot be withdrawn",
         [&](EventDriver& d) {
             close(d);
             close(d);
             d.WithdrawQuit();
         },
         QuitReason::WindowClosed, true},
        {"a signal cannot be withdrawn",
         [&](EventDriver& d) {
             close(d);
             signal(d);
             d.WithdrawQuit();
         },
         QuitReason::Signal, true},
        {"nothing to confirm", [](EventDriver& d) { d.ConfirmQuit(); }, QuitReason::None, false},
    };
    for (const QuitCase& c : cases) {
        EventDriver driver;
        c.Requests(driver);
        EXPECT_EQ(driver.QuitRequested(), c.Reason) << c.Name;
        EXPECT_EQ(driver.QuitInsisted(), c.Insisted) << c.Name;
    }
}

TEST(QuitRequest, EveryRequestQueuesAltXAndResetForgetsThem)
{
    EventDriver driver;
    driver.RequestQuit(QuitReason::WindowClosed);
    driver.RequestQuit(QuitReason::WindowClosed);
    std::vector<uint16_t> codes;
    uint16_t code = 0;
    uint8_t shift = 0;
    // Two closes give two key codes: the second is neither merged with the first nor dropped
    // because it insists.
    while (driver.GetKey(code, shift))
        codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x2D00, 0x2D00}));
    // The quit is insisted by now, which WithdrawQuit could not undo; Reset clears it all the
    // same.
    driver.Reset();
    EXPECT_EQ(driver.QuitRequested(), QuitReason::None);
    EXPECT_FALSE(driver.QuitInsisted());
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
