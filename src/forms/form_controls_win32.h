#pragma once

#include "form_controls.h"

#include <windows.h>

#include <string>

// The control handles over Win32 controls. Each holds the control's window handle; once the
// control is destroyed the handle is dead and every call does nothing.

// A static control (label or value field) or an edit box. A text or tooltip the control shows
// already is not set again: the timer writes the live fields every second, and under Wine each
// write is a round trip to its server and a repaint.
class Win32Text : public TextControl
{
public:
    explicit Win32Text(HWND control);

    std::string text() const override;
    void setText(const std::string &text) override;
    // The tooltip is a tool of its form window's one tooltip control, added with the first text.
    void setToolTip(const std::string &text) override;

private:
    HWND m_control;
    bool m_hasTool = false;
    std::wstring m_toolTip;
};

// A push button.
class Win32Button : public ButtonControl
{
public:
    explicit Win32Button(HWND button);

    // As a text control's: a tool of its form window's tooltip control.
    void setToolTip(const std::string &text) override;
    // The description screen readers read through MSAA, set with the system's annotation
    // service; nothing when that service is not at hand.
    void setAccessibleDescription(const std::string &text) override;

private:
    HWND m_button;
    bool m_hasTool = false;
    std::wstring m_toolTip;
};

// A drop-down combo box with an editable field.
class Win32Combo : public ComboControl
{
public:
    explicit Win32Combo(HWND combo);

    void Clear() override;
    void AddItem(const std::string &text) override;
    void setItemDetail(int32_t index, const std::string &text) override;
    void SetListIndex(int32_t index) override;
    int32_t listIndex() const override;

private:
    HWND m_combo;
};
