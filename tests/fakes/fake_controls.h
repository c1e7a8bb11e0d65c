#pragma once

#include "form_controls.h"

#include <string>
#include <vector>

// Control handles that only remember what the form logic did to them.

class FakeText : public TextControl
{
public:
    explicit FakeText(std::string text = {}) : value(std::move(text)) {}
    std::string text() const override { return value; }
    void setText(const std::string &text) override { value = text; }
    void setToolTip(const std::string &text) override { toolTip = text; }

    std::string value;
    std::string toolTip;
};

class FakeButton : public ButtonControl
{
public:
    void setToolTip(const std::string &text) override { toolTip = text; }
    void setAccessibleDescription(const std::string &text) override { description = text; }

    std::string toolTip;
    std::string description;
};

// A list whose text field the test can edit, as a user typing into it would.
class FakeCombo : public ComboControl
{
public:
    void Clear() override
    {
        items.clear();
        details.clear();
        selected = -1;
        edited = false;
    }
    void AddItem(const std::string &text) override { items.push_back(text); }
    void setItemDetail(int32_t index, const std::string &text) override
    {
        details.resize(items.size());
        if (index >= 0 && static_cast<size_t>(index) < items.size())
            details[static_cast<size_t>(index)] = text;
    }
    void SetListIndex(int32_t index) override
    {
        selected = index >= 0 && index < static_cast<int32_t>(items.size()) ? index : -1;
        edited = false;
    }
    int32_t listIndex() const override { return edited ? -1 : selected; }

    std::vector<std::string> items;
    std::vector<std::string> details; // by item; empty where none was given
    int32_t selected = -1;
    bool edited = false;
};

class FakeWindow : public WindowControl
{
public:
    void setCaption(const std::string &text) override { caption = text; }
    void Unload() override { ++unloads; }

    std::string caption;
    int unloads = 0;
};
