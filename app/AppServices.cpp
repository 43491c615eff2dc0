// The program object's services for the command handlers: one installed instance.
#include "app/AppServices.h"

#include <cassert>

namespace {

AppServices* installed = nullptr;

} // namespace

AppServices& Services()
{
    assert(installed && "the program installs its AppServices before any command runs");
    return *installed;
}

void SetAppServices(AppServices* services)
{
    installed = services;
}

bool HasAppServices()
{
    return installed != nullptr;
}
