#include "about_form.h"

#include "command_launch.h"
#include "form_controls.h"
#include "hostlens_settings.h"
#include "message_box.h"
#include "sys_info_launcher.h"

#include <string>

AboutForm::AboutForm(AboutView view, const AboutServices &services)
    : m_view(view), m_services(services)
{
}

void AboutForm::Form_Load()
{
    const std::string title = hostlens::AppTitle;
    m_view.frmAbout.setCaption("About " + title);
    m_view.lblVersion.setText("Version " + std::to_string(hostlens::AppVersionMajor) + "." +
                              std::to_string(hostlens::AppVersionMinor) + "." +
                              std::to_string(hostlens::AppVersionRevision));
    m_view.lblTitle.setText(title);
}

void AboutForm::cmdOK_Click()
{
    m_view.frmAbout.Unload();
}

void AboutForm::cmdMail_Click()
{
    const std::string address = hostlens::AuthorEmail;
    const LaunchResult result = m_services.launcher.Launch(
        "Start mailto:" + address + "?Subject=Hostlens1", WindowStyle::MinimizedFocus);
    if (result.started)
        return;
    std::string text = "A new mail message to " + address + " could not be opened.";
    if (!result.error.empty())
        text += "\n\n" + result.error;
    m_services.messageBox.MsgBox(text, MsgBoxStyle::Critical);
}

void AboutForm::cmdSysInfo_Click()
{
    StartSysInfo(m_services.registry, m_services.registryText, m_services.fileProbe,
                 m_services.launcher, m_services.messageBox);
}
