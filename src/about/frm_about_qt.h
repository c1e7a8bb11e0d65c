#pragma once

#include "about_form.h"
#include "about_services.h"
#include "form_window_qt.h"

#include <QDialog>

class QIcon;

// The About box in Qt, built from its design (qtforms::FormWindow): the program's title,
// version and a line about what it does, over the OK, mail and More System Info... buttons; its
// handlers are AboutForm's. Constructing it loads it (the load handler runs at the end of the
// constructor); it is shown modeless, has no owner, and deletes itself when it is closed, so the
// next About command loads a fresh one.
//
// Controls carry the object names lblTitle, lblVersion, lblDescription, cmdOK, cmdMail and
// cmdSysInfo. The two separator lines form the control array Line1: both are named "Line1" and
// hold their index (1 the dark line, 0 the white one) in the dynamic property "index".
//
// Its fixed dialog frame is a tool window (Qt::Tool with a title bar, system menu and close
// button, no minimize or maximize button), so it stays out of the task bar, and the program
// runs on while it is open after the main window has gone.
class frmAbout : public QDialog, public qtforms::FormWindow
{
    Q_OBJECT

public:
    // `icon` is the main window's icon; without one the dialog takes the application's.
    explicit frmAbout(const AboutServices &services, const QIcon &icon);
    explicit frmAbout(const AboutServices &services);

    const AboutForm &form() const { return m_form; }

protected:
    void onClick(const layout::Control &button) override;

private:
    AboutForm m_form;
};
