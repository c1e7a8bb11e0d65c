#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The controls as the form logic sees them: one handle per control, whatever toolkit draws it.
// Each front end fills a window's view with small adapters over its own widgets; tests fill it
// with fakes. Texts are UTF-8.

// A label, value field or text box.
class TextControl
{
public:
    virtual ~TextControl() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string &text) = 0;
    virtual void setToolTip(const std::string &text) = 0;
};

// A push button, beyond its caption and its click.
class ButtonControl
{
public:
    virtual ~ButtonControl() = default;
    virtual void setToolTip(const std::string &text) = 0;
    // What a screen reader says of the button after its name.
    virtual void setAccessibleDescription(const std::string &text) = 0;
};

// A list of items as it is filled: what the display-mode routines see of a mode list.
class ListControl
{
public:
    virtual ~ListControl() = default;
    virtual void Clear() = 0;                          // no items, nothing selected
    virtual void AddItem(const std::string &text) = 0; // appended as the last item
    // A longer text for item `index`, beyond what the item reads: what hovering over it shows and
    // what a screen reader says after it. A list that cannot show one ignores it.
    virtual void setItemDetail(int32_t index, const std::string &text) = 0;
    // Selects that item and shows its text; -1, or an index the list does not hold, selects
    // nothing.
    virtual void SetListIndex(int32_t index) = 0;
};

// A drop-down list with an editable text field.
class ComboControl : public ListControl
{
public:
    // The selected item, -1 when none is, and also when the text field has been edited away from
    // the selected item's text.
    virtual int32_t listIndex() const = 0;
};

// The window itself.
class WindowControl
{
public:
    virtual ~WindowControl() = default;
    virtual void setCaption(const std::string &text) = 0;
    // On: every character typed in the window reaches the form's key handler before the focused
    // control sees it.
    virtual void setKeyPreview(bool on) = 0;
    // Closes and destroys the window with its controls.
    virtual void Unload() = 0;
};

// A window's controls, each found by the name its design gives it: what a form's typed view is
// made of. A name the window has no control of that kind for gives a handle over nothing, which
// does nothing.
class FormControls
{
public:
    virtual ~FormControls() = default;
    virtual TextControl &text(const char *name) = 0;
    virtual ComboControl &combo(const char *name) = 0;
    virtual ButtonControl &button(const char *name) = 0;
};

// The handles of one kind that a window has given out, by the name of their control: each made on
// first use and kept with the window, so the form logic holds one handle per control.
template <class Handle> class HandlesByName
{
public:
    // The handle of `name`, made by `make` (which returns a std::unique_ptr to a Handle) the
    // first time.
    template <class Make> Handle &get(const char *name, Make &&make)
    {
        for (const auto &[kept, handle] : m_kept)
            if (kept == name)
                return *handle;
        m_kept.emplace_back(name, make());
        return *m_kept.back().second;
    }

private:
    std::vector<std::pair<std::string, std::unique_ptr<Handle>>> m_kept;
};
