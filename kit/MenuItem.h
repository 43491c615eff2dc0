// One entry of a menu: its caption without tildes (with the position of its hot
// letter), the command it sends, whether it is disabled, and the pull-down it opens.
// The caption "\" alone marks a separator line, which is never chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class MenuBox;

struct MenuItem {
    static constexpr char SeparatorMark = '\\'; // the whole name of a separator

    std::string Name;                 // caption without tildes
    uint16_t Command = 0;             // sent when the item is chosen
    bool Disabled = false;            // choosing it does nothing
    uint8_t Hot = 0;                  // 1-based index of the hot letter in Name, 0 = none
    std::unique_ptr<MenuBox> SubMenu; // the pull-down it opens; nullptr = a command

    bool IsSeparator() const { return Name.size() == 1 && Name[0] == SeparatorMark; }
};
