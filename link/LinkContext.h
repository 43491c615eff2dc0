// One link to one programmer: the line it talks on (one serial port, named as
// the user chose it), the user it talks to, the processor selected with what the last
// identification found, the buffer the operations program and compare from, and
// where a comparison lists its differences. Every chip operation takes the
// context it runs in, so several links can run at once (each on a thread of its
// own): the program owns one, the command line one per port.
#pragma once

#include "buffer/Buffer.h"
#include "buffer/DifferenceList.h"
#include "link/Processor.h"
#include "link/SerialLine.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

class UserInterface;

class LinkContext {
public:
    // The user the operations talk to; nullptr: the program's installed one
    // (User()), which the program's own context follows as it changes.
    explicit LinkContext(BufferImage& buffer, UserInterface* user = nullptr) : buffer_(&buffer), user_(user) {}
    LinkContext(const LinkContext&) = delete;
    LinkContext& operator=(const LinkContext&) = delete;

    UserInterface& User() const;
    void SetUser(UserInterface* user) { user_ = user; }
    BufferImage& Buffer() const { return *buffer_; }
    void SetBuffer(BufferImage& buffer) { buffer_ = &buffer; }

    SerialLine Line;
    // Whether an identification opens the port again when it is not open or its
    // line has hung up (the program: a port freed or plugged in again is used). A
    // run of the command line keeps the line it began with: off.
    bool ReopenPort = true;
    // Whether an identification refuses a socket that reads as empty (every
    // signature byte FFh: no chip type has it) before it asks about the type.
    // The command line sets it, so that "go on anyway" never programs air.
    bool RefuseEmptySocket = false;
    ProcessorSelection Chip;
    // The list a comparison writes (COMP.TMP in the working directory).
    std::string DifferenceFile = DifferenceListName;
    // Where the list goes instead of that file, when set: a caller that reads
    // the list from memory (the reply fuzzer) saves itself the file. True when
    // the list was kept.
    std::function<bool(const DifferenceList& list)> DifferenceWriter;
    bool SaveDifferences(const DifferenceList& list) const
    {
        return DifferenceWriter ? DifferenceWriter(list) : list.Write(DifferenceFile);
    }
    // How many blocks from block 0 a write and a comparison take; empty: the
    // whole chip. Set by a caller that knows the rest of the chip is erased and
    // meant to stay so (the blank tail of an image just erased); a blank check
    // covers the whole chip unless BlankFrom says otherwise.
    std::optional<int> BlockLimit;
    // The blocks of a chip of `chipBlocks` an operation takes under the limit.
    int LimitedBlocks(int chipBlocks) const
    {
        return BlockLimit && *BlockLimit < chipBlocks ? (*BlockLimit < 0 ? 0 : *BlockLimit) : chipBlocks;
    }
    // The block a blank check starts at; empty: block 0. Set by a caller that
    // has compared the blocks before it with an image, and wants the rest of
    // the chip proved blank.
    std::optional<int> BlankFrom;
    int FirstBlankBlock(int chipBlocks) const { return BlankFrom ? std::clamp(*BlankFrom, 0, chipBlocks) : 0; }

private:
    BufferImage* buffer_;
    UserInterface* user_;
};
