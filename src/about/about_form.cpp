/*
 * Fills in the About dialog's texts on load and carries out its buttons. Click finds the handler
 * for a control name in the Buttons table. OK unloads the window directly, while the mail and
 * system information handlers pass their launches through the shared m_work.
 */
#include "about_form.h"

#include "background_launch.h"
#include "command_launch.h"
#include "form_controls.h"
#include "form_events.h"
#include "hostlens_settings.h"
#include "message_box.h"
#include "sys_info_launcher.h"

#include <memory>
#include <string>

AboutView AboutView::Of(WindowControl &window, FormControls &controls)
{
    return {.frmAbout = window,
            .lblTitle = controls.text("lblTitle"),
            .lblVersion = controls.text("lblVersion")};
}

// View and services are structs of references, so these copies still need the original controls
// and adapters alive.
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
    LaunchOrExplain(m_work, "mail", m_services.launcher, m_services.messageBox,
                    "Start mailto:" + address + "?Subject=Hostlens1", WindowStyle::MinimizedFocus,
                    "A new mail message to " + address + " could not be opened.");
}

void AboutForm::cmdSysInfo_Click()
{
    // Shared by both lambdas because the look-up may outlast this call. It starts false, so work
    // that could not start also leads to the message.
    const auto started = std::make_shared<bool>(false);
    // Copies the services instead of capturing `this`, so a look-up that outlives the dialog does
    // not touch the form.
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

namespace
{

// These names must equal the layout's button names, or a click finds no handler.
constexpr Handler<AboutForm> Buttons[] = {
    {"cmdOK", &AboutForm::cmdOK_Click},
    {"cmdMail", &AboutForm::cmdMail_Click},
    {"cmdSysInfo", &AboutForm::cmdSysInfo_Click},
};

} // namespace

void AboutForm::Click(std::string_view button)
{
    RunHandler<AboutForm>(*this, Buttons, button);
}
