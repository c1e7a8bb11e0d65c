#pragma once

#include "form_controls.h"
#include "form_layout.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A top-level Win32 window built from a form's design: plain system controls (static, edit,
// combo box and button classes), all children of the window itself so their notifications come
// here, each placed by the one twips-to-pixel rule at the screen's dpi, with the timers of the
// design running from its creation. It is the window's handle for its form logic (caption, key
// preview, unload) and gives the control handles by name; a window of this kind routes its
// events to the virtual handlers below and does nothing else.
//
// Value fields and the captions beside them are drawn by the window rather than by the static
// class, which draws a text at its control's top (or, in one line, centred): a value field's
// text is centred top to bottom and kept clear of its border by half the width of an "x" on the
// side it is aligned to (as the Qt build's framed labels are), and the caption of a value field
// (the label whose buddy it is) puts its text on the field's baseline.
namespace win32
{

// The screen's dots per inch over 96: the factor every design figure is scaled by.
double ScreenScale();

class FormWindow : public WindowControl, public FormControls
{
public:
    FormWindow(const FormWindow &) = delete;
    FormWindow &operator=(const FormWindow &) = delete;
    ~FormWindow() override;

    HWND hwnd() const { return m_hwnd; }

    // The control the design names, or nullptr (lines are drawn, so they have none).
    HWND control(const char *name, int index = -1) const;

    // Shows the window centred on the work area, the focus on its first control in tab order
    // that can take it, and brings it to the front.
    void showCentred();
    // Brings a window already shown to the front.
    void bringForward();
    // Destroys the window and its controls (the form's unload).
    void close();

    void setCaption(const std::string &text) override;
    void setKeyPreview(bool on) override;
    void Unload() override;

    // Handles over the controls the design names, made on first use and kept with the window.
    TextControl &text(const char *name) override;
    ComboControl &combo(const char *name) override;
    ButtonControl &button(const char *name) override;

    // The one tooltip control of the form window that `control` belongs to, made on first use
    // and gone with the window; nullptr when the control is not in a form window.
    static HWND ToolTipsFor(HWND control);

    // True when `message` was posted to this window or one of its controls.
    bool owns(const MSG &message) const;
    // Key preview, while it is on: a character typed in this window or any of its controls goes
    // to onKeyPreview first; the message goes on unchanged.
    void previewKey(const MSG &message);
    // For this window's messages: key preview, then the menu's shortcut keys, then the keyboard
    // handling of a dialog (Tab, Enter, Escape); true when the message was used up.
    bool translate(MSG &message);

protected:
    // Creates the window and its controls, hidden; `owner` may be nullptr.
    FormWindow(const layout::Form &design, HWND owner, HICON icon);

    // A push button was clicked (also by Enter or Escape through its default or cancel role).
    virtual void onClick(const layout::Control &) {}
    // A command of the menu bar or its drop-downs was chosen.
    virtual void onMenu(const layout::MenuItem &) {}
    // A timer of the design fell due.
    virtual void onTimer(const layout::Timer &) {}
    // Key preview: a character typed in the window, as a code of the ANSI code page.
    virtual void onKeyPreview(int) {}

private:
    struct Built {
        const layout::Control *row;
        HWND hwnd;
        int id;
        HWND baselineOf = nullptr; // a caption's: the value field whose baseline it takes
        WNDPROC classProc = nullptr; // a label drawn by the window: its class's own procedure
    };

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Takes over the drawing of the value fields and of the captions beside them.
    void drawLabelsOnOneBaseline();
    void paintLabel(const Built &label, HDC dc);
    // Where a value field's text starts, down from the top of its client area.
    int fieldTextTop(HWND field) const;
    const Built *builtOf(HWND control) const;
    const Built *builtOf(const layout::Control &row) const;
    LRESULT dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void buildControls();
    void buildMenu();
    void command(int id, HWND from);
    void paintLines(HDC dc);
    // The row a control was built from, or nullptr.
    const layout::Control *rowOf(HWND control) const;
    // The pixel rectangle of a row in the client area (a group box's children offset by it).
    RECT clientRect(const layout::Control &row) const;
    const layout::Control *roleButton(layout::Role role) const;
    HWND firstTabStop() const;
    void startTimers();

    const layout::Form &m_design;
    HWND m_hwnd = nullptr;
    double m_scale = 1.0;
    HFONT m_font = nullptr;
    int m_lineHeight = 0; // of m_font
    int m_fieldMargin = 0; // half an "x" of m_font
    HMENU m_menu = nullptr;
    HACCEL m_accelerators = nullptr;
    HWND m_lastFocus = nullptr;
    HWND m_toolTips = nullptr;
    std::vector<Built> m_controls;
    std::vector<const layout::MenuItem *> m_menuItems; // by command id - MenuIdBase
    bool m_keyPreview = false;
    HandlesByName<TextControl> m_texts;
    HandlesByName<ComboControl> m_combos;
    HandlesByName<ButtonControl> m_buttons;
};

} // namespace win32
