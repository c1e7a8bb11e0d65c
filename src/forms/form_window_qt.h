#pragma once

#include "form_controls.h"
#include "form_layout.h"

#include <QFont>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QTimer;
class QWidget;

namespace qtforms
{

// A top-level Qt window built from a form's design, the twin of win32::FormWindow: every
// control of the design as its Qt widget, each placed by the one twips-to-pixel rule, in the tab
// order of the design with the focus on its first control that can take it, the default and
// cancel buttons answering Enter and Escape, each caption the buddy label of the control it
// names, the menu bar with its shortcuts, and the timers of the design running from its
// creation. It is the window's handle for its form logic (caption, key preview, unload) and
// gives the control handles by name; a window of this kind routes its events to the virtual
// handlers below and does nothing else.
//
// The widget classes are the control kinds' own: a caption is a CaptionLabel, a value field a
// ValueField (whose context menu also copies all the facts of the window, FactsText), a value
// field no caption names is named by its design text for a screen reader, and a label of a fixed
// colour keeps it while it reads on the window's background (a dark palette gives it the
// palette's own colours). Where the window's font needs more room than the design gives, the
// whole layout grows by one factor across and one down (layout::GrowthToFit), again whenever the
// font changes. A fixed dialog has a title bar with a close button only, and stays out of the
// task bar where its design says so; every form window keeps the program running while it is
// open. Every label shows its text as it is, never as markup.
class FormWindow : public WindowControl, public FormControls
{
public:
    FormWindow(const FormWindow &) = delete;
    FormWindow &operator=(const FormWindow &) = delete;
    ~FormWindow() override;

    // The widget the design names, or nullptr.
    QWidget *control(const char *name, int index = -1) const;
    // The timer the design names, or nullptr.
    QTimer *timer(const char *name) const;

    void setCaption(const std::string &text) override;
    void setKeyPreview(bool on) override;
    void Unload() override;

    // Handles over the controls the design names, made on first use and kept with the window.
    TextControl &text(const char *name) override;
    ComboControl &combo(const char *name) override;
    ButtonControl &button(const char *name) override;

protected:
    // Builds the design's controls into `window`, the widget deriving from this object: a
    // QMainWindow takes them in a central widget named "client", with the menu bar; any other
    // window holds them itself. `font`, where given, is the window's font before any control is
    // made (a control laid out in another font first would load that one too).
    FormWindow(const layout::Form &design, QWidget &window, std::optional<QFont> font = {});

    // A push button was clicked (also by Enter or Escape through its default or cancel role).
    virtual void onClick(const layout::Control &) {}
    // A command of the menu bar or its drop-downs was chosen.
    virtual void onMenu(const layout::MenuItem &) {}
    // A timer of the design fell due.
    virtual void onTimer(const layout::Timer &) {}
    // Key preview: a character typed in the window, as its Unicode code.
    virtual void onKeyPreview(int) {}

private:
    class Events;
    struct Built {
        const layout::Control *row;
        QWidget *widget;
    };

    void buildControls();
    void buildMenu();
    void startTimers();
    void placeControls();
    void colourLabels();
    std::string factsText() const;

    const layout::Form &m_design;
    QWidget &m_window;
    QWidget *m_client = nullptr; // the controls' parent
    std::vector<Built> m_controls;
    std::vector<std::pair<const layout::Timer *, QTimer *>> m_timers;
    std::unique_ptr<Events> m_events;
    HandlesByName<TextControl> m_texts;
    HandlesByName<ComboControl> m_combos;
    HandlesByName<ButtonControl> m_buttons;
};

} // namespace qtforms
