#pragma once

#include "about_services.h"
#include "form_layout.h"

#include <QDialog>
#include <QList>

class QEvent;
class QIcon;
class QLabel;
class QPushButton;
class QWidget;

// The About box: the program's title, version and a line about what it does, over the OK, mail
// and More System Info... buttons. Constructing it loads it (its load handler runs at the end of
// the constructor); it is shown modeless, has no owner, and deletes itself when it is closed, so
// the next About command loads a fresh one.
//
// Controls carry the object names lblTitle, lblVersion, lblDescription, cmdOK, cmdMail and
// cmdSysInfo. The two separator lines form the control array Line1: both are named "Line1" and
// hold their index (1 the dark line, 0 the white one) in the dynamic property "index".
//
// The window is a tool window (Qt::Tool with a title bar, system menu and close button, no
// minimize or maximize button), so it stays out of the task bar, and keeps Qt::WA_QuitOnClose,
// so the program runs on while it is open after the main window has gone.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    // `icon` is the main window's icon; without one the dialog takes the application's.
    explicit frmAbout(const AboutServices &services, const QIcon &icon);
    explicit frmAbout(const AboutServices &services);
    ~frmAbout() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void cmdOKClick();
    void cmdMailClick();
    void cmdSysInfoClick();

private:
    void buildControls();
    void placeControls();
    void loadForm();

    struct Placed {
        QWidget *widget;
        const layout::Control *row;
    };

    AboutServices m_services;
    QLabel *m_lblTitle = nullptr;
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblDescription = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdMail = nullptr;
    QPushButton *m_cmdSysInfo = nullptr;
    QList<Placed> m_placed;
};
