#include "about_form.h"

#include "command_launch.h"
#include "form_controls.h"
#include "hostlens_settings.h"
#include "message_box.h"
#include "sys_info_launcher.h"

#include <memory>
#include <string>

AboutForm::AboutForm(AboutView view, const AboutServices &services)
    : m_view(view), m_services(services), m_work(services.windowThread)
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
    const auto result = std::make_shared<LaunchResult>();
    auto launch = [&launcher = m_services.launcher, address, result] {
        *result = launcher.Launch("Start mailto:" + address + "?Subject=Hostlens1",
                                  WindowStyle::MinimizedFocus);
    };
    auto shown = [this, address, result] {
        if (result->started)
            return;
        std::string text = "A new mail message to " + address + " could not be opened.";
        if (!result->error.empty())
            text += "\n\n" + result->error;
        m_services.messageBox.MsgBox(text, MsgBoxStyle::Critical);
    };
    // A click while the last one's launch is still starting adds nothing.
    if (m_work.Run("mail", std::move(launch), shown) == BackgroundWork::Start::Failed)
        shown();
}

void AboutForm::cmdSysInfo_Click()
{
    const auto started = std::make_shared<bool>(false);
    auto lookUp = [services = m_services, started] {
        *started = LaunchSysInfo(services.registry, services.registryText, services.fileProbe,
                                 services.launcher);
    };
    auto shown = [this, started] {
        if (!*started)
            m_services.messageBox.MsgBox(SysInfoKeys::UnavailableText, MsgBoxStyle::OkOnly);
    };
    // A click while the last one's look-up still runs adds nothing.
    if (m_work.Run("system information", std::move(lookUp), shown) == BackgroundWork::Start::Failed)
        shown();
}
