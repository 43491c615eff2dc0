// The user of a link context.
#include "link/LinkContext.h"

#include "userport/UserInterface.h"

UserInterface& LinkContext::User() const
{
    return user_ ? *user_ : ::User();
}
