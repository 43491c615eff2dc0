// The resource start-up of the program alone, in a small executable that carries
// the same appended resource file: it opens its resources as the program does
// (ending with the resource fault when they are damaged) and says "opened".
// Tampering tests copy and change this file instead of the whole program.
#include "platform/Paths.h"
#include "resfile/ResourceStore.h"

#include <cstdio>

int main()
{
    OpenResources(ProgramName());
    std::puts("opened");
    CloseResources();
    return 0;
}
