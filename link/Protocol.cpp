// Framing, error replies, identification and the closing exchange.
#include "link/Protocol.h"

#include "link/LinkContext.h"
#include "platform/HexDigits.h"
#include "platform/Utility.h"
#include "userport/UserInterface.h"

namespace {

constexpr int HighestErrorCode = 7;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

bool PortReady(LinkContext& link, std::string& problem)
{
    problem.clear();
    SerialLine& line = link.Line;
    if (line.IsOpen() && !line.LineLost())
        return true;
    if (!link.ReopenPort)
        return false; // the question that follows says there is no answer
    line.Close();
    if (line.Open())
        return true;
    problem = line.OpenProblem();
    return false;
}

std::string TryAgainQuestion(LinkContext& link, int questionString, const std::string& problem)
{
    if (problem.empty())
        return link.User().Text(questionString);
    return problem + "\rTry again ?";
}

namespace {

// The version exchange, repeated while the reply does not begin with "IOVEL" and
// the user wants to try again. True when it did; the reply is left in `reply`.
bool VersionExchange(LinkContext& link, int limit, std::string& reply)
{
    for (;;) {
        reply.clear();
        std::string problem;
        if (PortReady(link, problem)) {
            link.Line.FlushInput();
            link.Line.FlushOutput();
            Exchange(link, "OT", reply, limit);
            CheckReply(link, reply); // an error reply is shown before the question
            if (StartsWith(reply, "IOVEL"))
                return true;
        }
        if (link.User().MessageBox(TryAgainQuestion(link, LinkText::NoCommunication, problem), MfErrorYesNo) != CmYes)
            return false;
    }
}

// The current codes as the signature reply writes them: at least two digits.
std::string CodeText(int16_t code)
{
    return NumberToHex(static_cast<uint16_t>(code), 2);
}

} // namespace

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
    std::string framed;
    framed.reserve(text.size() + 4);
    framed = text;
    AppendHexDigits(framed, sum, 4);
    return framed;
}

std::string ProgrammerErrorMessage(LinkContext& link, const std::string& reply)
{
    std::string codeText = ReplyField(reply, 3, 2);
    int code = HexToNumber(codeText);
    if (code == 6)
        return link.User().Text(LinkText::CannotWriteAt) + ReplyField(reply, 5, 4) + ".\r" +
               link.User().Text(LinkText::NotBlank);
    if (code >= 0 && code <= HighestErrorCode)
        return link.User().Text(LinkText::ProgrammerError + code);
    // A code the programmer does not define must not borrow the text of an
    // unrelated string number (0A would show "(Processor not blank)" alone).
    return "Programmer :\rError " + codeText + ".";
}

bool CheckReply(LinkContext& link, const std::string& reply)
{
    if (ReplyAt(reply, 2) != '#')
        return false;
    link.User().MessageBox(ProgrammerErrorMessage(link, reply), MfErrorOK);
    return true;
}

bool Exchange(LinkContext& link, const std::string& commandText, std::string& reply, int limit)
{
    link.Line.SendLine(FrameCommand(commandText));
    link.Line.ReadLine(reply, limit);
    return !reply.empty();
}

int Identify(LinkContext& link)
{
    UserInterface& user = link.User();
    ProcessorSelection& chip = link.Chip;
    std::string reply;
    if (!VersionExchange(link, LimitIdentify, reply))
        return 0;
    if (!StartsWith(reply, "IOVEL10")) {
        user.MessageBox(user.Text(LinkText::WrongVersion), MfErrorOK);
        return 0;
    }
    bool stop = false;
    for (;;) {
        // The parameter still carries the VoltageFlag of the previous identification.
        if (!Exchange(link, "OS" + chip.Param(), reply, LimitIdentify)) {
            if (user.MessageBox(user.Text(LinkText::NoCommunication), MfErrorYesNo) != CmYes)
                return 0;
            continue;
        }
        if (ReplyAt(reply, 2) != 'S') {
            CheckReply(link, reply);
            return 0;
        }
        if (link.RefuseEmptySocket && ReplyField(reply, 3, 4) == "FFFF") {
            user.MessageBox(LinkWords::NoChip, MfErrorOK);
            return 0;
        }
        if (ReplyField(reply, 3, 2) != CodeText(chip.Manufacturer) ||
            ReplyField(reply, 5, 2) != CodeText(chip.Device)) {
            if (user.MessageBox(user.Text(LinkText::CannotVerifyType), MfConfirmYesNo) != CmYes)
                stop = true;
        }
        chip.VoltageFlag = (!stop && ReplyField(reply, 7, 2) == "05") ? 0 : 2;
        break;
    }
    if (stop)
        return 0;
    return chip.FlashSize() / 64;
}

void ClosingExchange(LinkContext& link)
{
    std::string reply;
    Exchange(link, "OT", reply, LimitExchange);
    CheckReply(link, reply);
}

bool StartUpLineCheck(LinkContext& link)
{
    std::string reply;
    return VersionExchange(link, LimitLineCheck, reply);
}
