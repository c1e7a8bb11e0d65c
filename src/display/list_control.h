#pragma once

#include <cstdint>
#include <string>

// The three members the mode lists are filled through.
class ListControl
{
public:
    virtual ~ListControl() = default;
    virtual void Clear() = 0;                          // no items, nothing selected
    virtual void AddItem(const std::string &text) = 0; // UTF-8; appended as the last item
    virtual void SetListIndex(int32_t index) = 0;      // selects that item and shows its text
};
