// The block exchange shared by the block operations.
#include "link/OperationSupport.h"

#include "buffer/UserInterface.h"
#include "link/Protocol.h"

bool BlockExchange(const std::string& commandText, std::string& reply)
{
    for (;;) {
        Exchange(commandText, reply, LimitExchange);
        if (!reply.empty())
            return true;
        if (User().MessageBox(User().Text(LinkText::NoCommunicationBlock), MfError | MfYesButton | MfNoButton) != CmYes)
            return false;
    }
}
