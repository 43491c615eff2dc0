// What a message box says, for tests that answer one: its static texts in the order
// they were inserted (the ring runs from the newest), joined by CR, empty trailing
// lines dropped.
#pragma once

#include "kit/Group.h"
#include "kit/StaticText.h"

#include <algorithm>
#include <string>
#include <vector>

inline std::string MessageText(Group& box)
{
    std::vector<StaticText*> texts;
    box.ForEach([&](View* view) {
        if (auto* text = dynamic_cast<StaticText*>(view))
            texts.push_back(text);
    });
    std::reverse(texts.begin(), texts.end());
    std::string joined;
    for (StaticText* t : texts)
        joined += t->Text + "\r";
    while (!joined.empty() && joined.back() == '\r')
        joined.pop_back();
    return joined;
}
