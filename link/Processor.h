// The processor types the programmer handles, the processor now selected, and
// the parameter byte every processor command carries.
#pragma once

#include <cstdint>
#include <span>
#include <string>

inline constexpr uint16_t ManufacturerAtmel = 0x1E;

struct ProcessorType {
    const char* Name;
    uint8_t DeviceCode;
    uint16_t FlashBytes; // program memory: 64-byte blocks of it
    bool Group51;        // the 51/52 group (40-pin socket); else the 1051/2051 group
};

// AT89C51, AT89C52, AT89C1051, AT89C2051, AT89LV51, AT89LV52 in this order.
std::span<const ProcessorType> ProcessorTypes();
// The type with this manufacturer and device code, or nullptr.
const ProcessorType* FindProcessorType(int manufacturer, int device);
const ProcessorType* FindProcessorType(const std::string& name);

// The processor selected for a link, and what its last identification found.
struct ProcessorSelection {
    int16_t Manufacturer = -1; // -1 when none is selected
    int16_t Device = -1;
    // 0 after an identification found the 5-volt signature byte 05, 2 otherwise.
    uint8_t VoltageFlag = 2;

    // The type selected; nullptr when none is (or the codes name none).
    const ProcessorType* Type() const { return FindProcessorType(Manufacturer, Device); }
    void Select(const ProcessorType& type);
    // Memory size of the selected processor in bytes; 0 when none is selected.
    int FlashSize() const;
    // The parameter byte: bit 0 the group (1 for 51/52), bit 1 VoltageFlag; FFh
    // with no processor selected. So 00, 01, 02, 03 or FF.
    uint8_t ParamByte() const;
    // The same as two capital hexadecimal digits.
    std::string Param() const;
    // True when the lock-bit choices of the 51/52 group apply (also with no processor).
    bool Group51() const;
};
