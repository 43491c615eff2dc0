// The processor table and the current processor.
#include "link/Processor.h"

#include "platform/Utility.h"

#include <array>

namespace {

constexpr std::array<ProcessorType, 6> Types{{
    {"AT89C51", 0x51, 4096, true},
    {"AT89C52", 0x52, 8192, true},
    {"AT89C1051", 0x11, 1024, false},
    {"AT89C2051", 0x21, 2048, false},
    {"AT89LV51", 0x61, 4096, true},
    {"AT89LV52", 0x62, 8192, true},
}};

} // namespace

std::span<const ProcessorType> ProcessorTypes()
{
    return Types;
}

const ProcessorType* FindProcessorType(int manufacturer, int device)
{
    // The -1 of an empty selection ends here too, which is how Type() comes to return nullptr.
    if (manufacturer != ManufacturerAtmel)
        return nullptr;
    for (const ProcessorType& type : Types)
        if (type.DeviceCode == device)
            return &type;
    return nullptr;
}

const ProcessorType* FindProcessorType(const std::string& name)
{
    // Compares the characters, not the pointers; the case must match.
    for (const ProcessorType& type : Types)
        if (name == type.Name)
            return &type;
    return nullptr;
}

void ProcessorSelection::Select(const ProcessorType& type)
{
    // VoltageFlag keeps its value, as choosing a type says nothing about the voltage.
    Manufacturer = ManufacturerAtmel;
    Device = type.DeviceCode;
}

int ProcessorSelection::FlashSize() const
{
    const ProcessorType* type = Type();
    return type ? type->FlashBytes : 0;
}

uint8_t ProcessorSelection::ParamByte() const
{
    const ProcessorType* type = Type();
    uint8_t param = type ? (type->Group51 ? 0x01 : 0x00) : 0xFF;
    // With VoltageFlag 2 an AT89C51 gives 01h | 02h = 03h and an AT89C2051 gives 02h. FFh already
    // has bit 1 set, so the flag cannot change it.
    return static_cast<uint8_t>(param | (VoltageFlag & 0x02));
}

std::string ProcessorSelection::Param() const
{
    return NumberToHex(ParamByte(), 2);
}

bool ProcessorSelection::Group51() const
{
    // FFh has bit 0 set, so an empty selection falls into the 51/52 group without a test of its
    // own.
    return (ParamByte() & 0x01) != 0;
}
