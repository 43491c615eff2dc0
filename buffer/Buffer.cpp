// The program's one buffer: erased (FFh) cells until something loads it.
#include "buffer/Buffer.h"

namespace {

BufferImage MakeErasedBuffer()
{
    BufferImage image;
    image.fill(0xFF);
    return image;
}

} // namespace

BufferImage& TheBuffer()
{
    // Built on first use, so it is FFh even for code that runs before main.
    static BufferImage buffer = MakeErasedBuffer();
    return buffer;
}
