// The programmer's command protocol: command lines with their checksum, the test
// of a reply for a programmer error, the identification exchange that every
// processor operation runs first, the closing exchange and the start-up line
// check.
//
// Command line:  2 capital letters + fixed-width hex fields + 4 hex digits of
//                checksum (16-bit sum of the command text's codes) + CR LF
// Reply line:    position 1 not examined; position 2 "#" marks an error, whose
//                code stands in positions 3-4 (06 adds an address in 5-8)
#pragma once

#include <string>

class LinkContext;

// Idle limits of SerialLine::ReadLine, in clock ticks.
inline constexpr int LimitLineCheck = 9; // about 0.5 s
inline constexpr int LimitIdentify = 54; // about 3 s
inline constexpr int LimitExchange = 90; // about 5 s

// The numbered texts the protocol and the processor operations show.
namespace LinkText {
inline constexpr int NoCommunication = 13000;
inline constexpr int SameContents = 13002;
inline constexpr int ProcessorBlank = 13004;
inline constexpr int AutoQuestion = 13005;
inline constexpr int AutoRepeat = 13006;
inline constexpr int WrongVersion = 13010;
inline constexpr int NoCommunicationBlock = 13020;
inline constexpr int ProgrammingInterrupted = 13022;
inline constexpr int ReadingInterrupted = 13023;
inline constexpr int ProgrammingTitle = 13024;
inline constexpr int ReadingTitle = 13030;
inline constexpr int VerifyingTitle = 13031;
inline constexpr int ComparingTitle = 13032;
inline constexpr int InvalidBlockAddress = 13035;
inline constexpr int BlockLengthMismatch = 13037;
inline constexpr int CannotVerifyType = 13040;
inline constexpr int EraseQuestion = 13041;
inline constexpr int NoAnswer = 13042;
inline constexpr int Erased = 13043;
inline constexpr int LockBitsSet = 13055;
inline constexpr int SettingLockBits = 13056;
inline constexpr int ProgrammerError = 13100; // + the error code 00-07
inline constexpr int CannotWriteAt = 13106;
inline constexpr int NotBlank = 13110;
inline constexpr int CannotWriteFile = 11050;
} // namespace LinkText

// Texts of the line layer that the string list does not hold.
namespace LinkWords {
inline constexpr const char* NoChip = "No chip in the socket.";
} // namespace LinkWords

// The text with its four checksum digits appended: "OT" -> "OT00A3".
std::string FrameCommand(const std::string& text);
// True when the reply reports a programmer error; its message has then been shown.
bool CheckReply(LinkContext& link, const std::string& reply);
// The message an error reply shows.
std::string ProgrammerErrorMessage(LinkContext& link, const std::string& reply);

// Frames the command text, sends it on the link's port and reads the reply line.
// True when a reply came: a line that ended and is not empty. Anything else
// (silence, a flood, a line that drips, a stop) leaves the reply empty.
bool Exchange(LinkContext& link, const std::string& commandText, std::string& reply, int limit);

// Version and signature exchanges: the number of 64-byte blocks of the selected
// processor (16, 32, 64 or 128), or 0 when the operation must stop. Asks and
// tells the user itself.
int Identify(LinkContext& link);
// A port that is not open (busy at start, since freed) or whose device hung up
// (and may be back) is opened again when the link may, so that "Try again" can
// succeed. True when it is usable; else `problem` says why it cannot be opened
// (empty when the link keeps its line as it is).
bool PortReady(LinkContext& link, std::string& problem);
// "Try again ?" after no answer: the numbered question, or the reason the port
// cannot be opened with the question, in one box ("COM2: device busy.\r
// Another program uses it.\rTry again ?").
std::string TryAgainQuestion(LinkContext& link, int questionString, const std::string& problem);
// After block operations, whatever their outcome: "OT", its reply, CheckReply.
void ClosingExchange(LinkContext& link);
// The start-up line check: the version exchange with limit 9 until "IOVEL"
// answers or the user gives up. True when the programmer answered.
bool StartUpLineCheck(LinkContext& link);

// Position p (counted from 1) of a reply, or NUL past its end; a field of the
// reply, as far as it exists.
char ReplyAt(const std::string& reply, size_t position);
std::string ReplyField(const std::string& reply, size_t position, size_t length);
