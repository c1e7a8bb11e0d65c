/*
 * Keeps a list's items and selection while logging the calls in order, so a test can check both
 * the end state and the steps that led there.
 */
#pragma once

#include "form_controls.h"

#include <string>
#include <vector>

// A list that behaves like the real one (items, selection) and records every call made on it.
class FakeListControl : public ListControl
{
public:
    // Fields a call doesn't use keep their defaults, so whole logs compare with ==.
    struct Call {
        enum Kind { Clear, AddItem, SetItemDetail, SetListIndex } kind = Clear;
        std::string text;
        int32_t index = 0;
        bool operator==(const Call &) const = default;
    };

    void Clear() override
    {
        calls.push_back({Call::Clear, {}, 0});
        items.clear();
        listIndex = -1;
    }
    void AddItem(const std::string &text) override
    {
        calls.push_back({Call::AddItem, text, 0});
        items.push_back(text);
    }
    void setItemDetail(int32_t index, const std::string &text) override
    {
        calls.push_back({Call::SetItemDetail, text, index});
    }
    void SetListIndex(int32_t index) override
    {
        calls.push_back({Call::SetListIndex, {}, index});
        // Stored unchecked: index 5 in a list of two reads back as 5.
        listIndex = index;
    }

    std::vector<std::string> items;
    int32_t listIndex = -1;
    std::vector<Call> calls;
};
