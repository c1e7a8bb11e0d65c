#pragma once

#include "form_window_qt.h"
#include "main_form.h"

#include <QMainWindow>

// The main window in Qt, built from its design (qtforms::FormWindow) in the font chosen for it:
// the value fields, captions, drive letter, mode lists, buttons, group boxes, the menu bar and
// Timer1. Its handlers are MainForm's: the window routes the timer, the typed characters, the
// buttons and the menu commands there and keeps nothing else.
class frmHostlens : public QMainWindow, public qtforms::FormWindow
{
    Q_OBJECT
public:
    explicit frmHostlens(MainFormServices services, QWidget *parent = nullptr);

    // Runs the load handler; the program calls it after construction and before the first show,
    // so a message box it raises comes before the window.
    void Form_Load();

    MainForm &form() { return m_form; }

protected:
    void onClick(const layout::Control &button) override;
    void onMenu(const layout::MenuItem &item) override;
    void onTimer(const layout::Timer &timer) override;
    void onKeyPreview(int code) override;

private:
    MainForm m_form;
};
