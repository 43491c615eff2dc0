// Other programs in the browser: a page starts none, so there is no shell to run.
#include "platform/Process.h"

#include <cerrno>

int RunForeground(const std::string&)
{
    return ENOSYS;
}

bool InputIsTerminal()
{
    return false;
}
