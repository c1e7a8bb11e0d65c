#pragma once

#include "form_controls.h"

#include <windows.h>

// The control handles over Win32 controls. Each holds the control's window handle; once the
// control is destroyed the handle is dead and every call does nothing.

// A static control (label or value field) or an edit box.
class Win32Text : public TextControl
{
public:
    explicit Win32Text(HWND control);
    ~Win32Text() override;
    Win32Text(const Win32Text &) = delete;
    Win32Text &operator=(const Win32Text &) = delete;

    std::string text() const override;
    void setText(const std::string &text) override;
    void setToolTip(const std::string &text) override;

private:
    HWND m_control;
    HWND m_tip = nullptr; // made on the first tooltip
};

// A push button.
class Win32Button : public ButtonControl
{
public:
    explicit Win32Button(HWND button);
    ~Win32Button() override;
    Win32Button(const Win32Button &) = delete;
    Win32Button &operator=(const Win32Button &) = delete;

    void setToolTip(const std::string &text) override;
    // The description screen readers read through MSAA, set with the system's annotation
    // service; nothing when that service is not at hand.
    void setAccessibleDescription(const std::string &text) override;

private:
    HWND m_button;
    HWND m_tip = nullptr; // made on the first tooltip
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
