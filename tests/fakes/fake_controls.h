/*
 * Stands in for a form's text fields, buttons, lists and window with objects that draw nothing and
 * keep what was last set, so form logic can run without a user interface. The logic asks
 * FakeControls for a control by name and writes to it; a test asking by the same name gets the
 * same object and reads its fields.
 */
#pragma once

#include "form_controls.h"
#include "form_layout.h"

#include <map>
#include <memory>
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
        // Details grow here, not in AddItem, so they can be fewer than the items until the next
        // call. With three items and index 1, there are three entries and the outer two stay
        // empty; index 3 still resizes but its text is dropped.
        details.resize(items.size());
        if (index >= 0 && static_cast<size_t>(index) < items.size())
            details[static_cast<size_t>(index)] = text;
    }
    void SetListIndex(int32_t index) override
    {
        selected = index >= 0 && index < static_cast<int32_t>(items.size()) ? index : -1;
        edited = false;
    }
    // While `edited` is set the typed text stands for no item, so this reads -1 though `selected`
    // keeps its value. SetListIndex and Clear end that state.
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
    void setKeyPreview(bool on) override { keyPreview = on; }
    void Unload() override { ++unloads; }

    std::string caption;
    int unloads = 0;
    bool keyPreview = false;
};

// A window's controls as fakes, made by name on first use, each text starting as its design
// text.
class FakeControls : public FormControls
{
public:
    explicit FakeControls(const layout::Form &design) : m_design(design) {}

    FakeText &text(const char *name) override
    {
        auto &made = m_texts[name];
        if (!made) {
            const layout::Control *row = layout::FindControl(m_design, name);
            made = std::make_unique<FakeText>(row ? row->text : "");
        }
        return *made;
    }
    FakeCombo &combo(const char *name) override { return made(m_combos, name); }
    FakeButton &button(const char *name) override { return made(m_buttons, name); }

private:
    template <class Fake>
    static Fake &made(std::map<std::string, std::unique_ptr<Fake>> &all, const char *name)
    {
        // A new name gives a null pointer, filled just below. The fake's address then stays the
        // same as the map grows, so references handed out earlier remain good.
        auto &fake = all[name];
        if (!fake)
            fake = std::make_unique<Fake>();
        return *fake;
    }

    // Held by reference, so the design must outlive this object: text() looks names up in it on
    // first use.
    const layout::Form &m_design;
    std::map<std::string, std::unique_ptr<FakeText>> m_texts;
    std::map<std::string, std::unique_ptr<FakeCombo>> m_combos;
    std::map<std::string, std::unique_ptr<FakeButton>> m_buttons;
};
