/*
 * Passes the window's events on to MainForm, by design name or key code.
 */
#include "frm_hostlens_qt.h"

#include "main_window_layout.h"
#include "window_font_qt.h"

// The view looks its controls up through this object, so they must exist before m_form; the
// FormWindow base is constructed before any member.
frmHostlens::frmHostlens(MainFormServices services, QWidget *parent)
    : QMainWindow(parent), qtforms::FormWindow(layout::MainWindowDesign(), *this, WindowFont()),
      m_form(MainWindowView::Of(*this, *this), services)
{
}

void frmHostlens::Form_Load()
{
    m_form.Form_Load();
}

void frmHostlens::onClick(const layout::Control &button)
{
    m_form.Click(button.name);
}

void frmHostlens::onMenu(const layout::MenuItem &item)
{
    m_form.Menu(item.name);
}

void frmHostlens::onTimer(const layout::Timer &timer)
{
    m_form.Timer(timer.name);
}

void frmHostlens::onKeyPreview(int code)
{
    m_form.Form_KeyPress(code);
}
