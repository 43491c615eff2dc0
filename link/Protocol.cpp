// Framing, error replies, identification and the closing exchange.
#include "link/Protocol.h"

#include "buffer/UserInterface.h"
#include "link/Processor.h"
#include "link/SerialLine.h"
#include "platform/Utility.h"

namespace {

constexpr uint16_t AskRetry = MfError | MfYesButton | MfNoButton;              // 0301h
constexpr uint16_t ErrorOK = MfError | MfOKButton;                            // 0401h
constexpr uint16_t AskConfirm = MfConfirmation | MfYesButton | MfNoButton;    // 0303h
constexpr int HighestErrorCode = 7;

std::function<int()>& PortSource()
{
    static std::function<int()> source;
    return source;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A port that is not open (busy at start, since freed) or whose device hung up
// (and may be back) is opened again, so that "Try again" can succeed. True when
// it is open; else the user has been told why it cannot be.
bool& ReopenPort()
{
    static bool reopen = true;
    return reopen;
}

bool PortReady(int port)
{
    if (SerialIsOpen(port) && !SerialLineLost(port))
        return true;
    if (!ReopenPort())
        return false; // the question that follows says there is no answer
    SerialClose(port);
    if (SerialOpen(port, SerialBaud19200, SerialRingSize, SerialRingSize))
        return true;
    User().MessageBox(SerialOpenProblem(port), ErrorOK);
    return false;
}

// The version exchange, repeated while the reply does not begin with "IOVEL" and
// the user wants to try again. True when it did; the reply is left in `reply`.
bool VersionExchange(int limit, std::string& reply)
{
    int port = LinkPort();
    for (;;) {
        reply.clear();
        if (PortReady(port)) {
            SerialFlushInput(port);
            SerialFlushOutput(port);
            Exchange("OT", reply, limit);
            CheckReply(reply); // an error reply is shown before the question
            if (StartsWith(reply, "IOVEL"))
                return true;
        }
        if (User().MessageBox(User().Text(LinkText::NoCommunication), AskRetry) != CmYes)
            return false;
    }
}

// The current codes as the signature reply writes them: at least two digits.
std::string CodeText(int16_t code)
{
    return NumberToHex(static_cast<uint16_t>(code), 2);
}

} // namespace

int LinkPort()
{
    const std::function<int()>& source = PortSource();
    return source ? source() : 2;
}

void SetLinkPortSource(std::function<int()> source) { PortSource() = std::move(source); }

void SetLinkPortReopen(bool reopen) { ReopenPort() = reopen; }

char ReplyAt(const std::string& reply, size_t position)
{
    return position >= 1 && position <= reply.size() ? reply[position - 1] : '\0';
}

std::string ReplyField(const std::string& reply, size_t position, size_t length)
{
    if (position < 1 || position > reply.size())
        return std::string();
    return reply.substr(position - 1, length);
}

std::string FrameCommand(const std::string& text)
{
    uint16_t sum = 0;
    for (char c : text)
        sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(c));
    return text + NumberToHex(sum, 4);
}

std::string ProgrammerErrorMessage(const std::string& reply)
{
    std::string codeText = ReplyField(reply, 3, 2);
    int code = HexToNumber(codeText);
    if (code == 6)
        return User().Text(LinkText::CannotWriteAt) + ReplyField(reply, 5, 4) + ".\r" + User().Text(LinkText::NotBlank);
    if (code >= 0 && code <= HighestErrorCode)
        return User().Text(LinkText::ProgrammerError + code);
    // A code the programmer does not define must not borrow the text of an
    // unrelated string number (0A would show "(Processor not blank)" alone).
    return "Programmer :\rError " + codeText + ".";
}

bool CheckReply(const std::string& reply)
{
    if (ReplyAt(reply, 2) != '#')
        return false;
    User().MessageBox(ProgrammerErrorMessage(reply), ErrorOK);
    return true;
}

bool Exchange(const std::string& commandText, std::string& reply, int limit)
{
    int port = LinkPort();
    SerialSendLine(port, FrameCommand(commandText));
    return SerialReadLine(port, reply, limit);
}

int Identify()
{
    std::string reply;
    if (!VersionExchange(LimitIdentify, reply))
        return 0;
    if (!StartsWith(reply, "IOVEL10")) {
        User().MessageBox(User().Text(LinkText::WrongVersion), ErrorOK);
        return 0;
    }
    bool stop = false;
    for (;;) {
        // The parameter still carries the VoltageFlag of the previous identification.
        if (!Exchange("OS" + ProcessorParam(), reply, LimitIdentify)) {
            if (User().MessageBox(User().Text(LinkText::NoCommunication), AskRetry) != CmYes)
                return 0;
            continue;
        }
        if (ReplyAt(reply, 2) != 'S') {
            CheckReply(reply);
            return 0;
        }
        if (ReplyField(reply, 3, 2) != CodeText(CurrentManufacturer) || ReplyField(reply, 5, 2) != CodeText(CurrentDevice)) {
            if (User().MessageBox(User().Text(LinkText::CannotVerifyType), AskConfirm) != CmYes)
                stop = true;
        }
        VoltageFlag = (!stop && ReplyField(reply, 7, 2) == "05") ? 0 : 2;
        break;
    }
    if (stop)
        return 0;
    return FlashSize() / 64;
}

void ClosingExchange()
{
    std::string reply;
    Exchange("OT", reply, LimitExchange);
    CheckReply(reply);
}

bool StartUpLineCheck()
{
    std::string reply;
    return VersionExchange(LimitLineCheck, reply);
}
