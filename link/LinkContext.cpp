// The user of a link context.
#include "link/LinkContext.h"

#include "buffer/UserInterface.h"

UserInterface& LinkContext::User() const
{
    return user_ ? *user_ : ::User();
}
