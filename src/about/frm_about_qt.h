#pragma once

#include "about_form.h"
#include "about_services.h"
#include "form_controls.h"
#include "form_layout.h"

#include <QDialog>
#include <QList>

#include <memory>

class QEvent;
class QIcon;
class QLabel;
class QPushButton;
class QWidget;
class QtLabelText;

// The About box in Qt: the program's title, version and a line about what it does, over the OK,
// mail and More System Info... buttons, built from the dialog's layout; its handlers are
// AboutForm's. Constructing it loads it (the load handler runs at the end of the constructor);
// it is shown modeless, has no owner, and deletes itself when it is closed, so the next About
// command loads a fresh one.
//
// Controls carry the object names lblTitle, lblVersion, lblDescription, cmdOK, cmdMail and
// cmdSysInfo. The two separator lines form the control array Line1: both are named "Line1" and
// hold their index (1 the dark line, 0 the white one) in the dynamic property "index".
//
// The window is a tool window (Qt::Tool with a title bar, system menu and close button, no
// minimize or maximize button), so it stays out of the task bar, and keeps Qt::WA_QuitOnClose,
// so the program runs on while it is open after the main window has gone.
class frmAbout : public QDialog, private WindowControl
{
    Q_OBJECT

public:
    // `icon` is the main window's icon; without one the dialog takes the application's.
    explicit frmAbout(const AboutServices &services, const QIcon &icon);
    explicit frmAbout(const AboutServices &services);
    ~frmAbout() override;

    const AboutForm &form() const { return *m_form; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void placeControls();
    void colourLabels();

    void setCaption(const std::string &text) override;
    void setKeyPreview(bool) override {}
    void Unload() override;

    struct Placed {
        QWidget *widget;
        const layout::Control *row;
    };

    QLabel *m_lblTitle = nullptr;
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblDescription = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdMail = nullptr;
    QPushButton *m_cmdSysInfo = nullptr;
    QList<Placed> m_placed;
    struct ColouredLabel {
        QLabel *label;
        layout::Rgb colour;
    };
    QList<ColouredLabel> m_colouredLabels;
    std::unique_ptr<QtLabelText> m_lblTitleText;
    std::unique_ptr<QtLabelText> m_lblVersionText;
    std::unique_ptr<AboutForm> m_form;
};
