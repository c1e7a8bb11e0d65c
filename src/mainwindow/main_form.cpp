/*
 * Holds the main window's behaviour apart from any toolkit: it reads and writes the controls
 * through MainWindowView and reaches the machine through the services. Form_Load fills the fields,
 * and the timer refreshes free memory, the date and time, and the drive. Drive figures take two
 * steps: ShowDiskInfo asks for a report on the letter, and showDrive writes the facts when they
 * are handed back. Windows pass their events in by name, and the tables at the end map each name
 * to its handler.
 */
#include "main_form.h"

#include "about_box.h"
#include "background_launch.h"
#include "command_launch.h"
#include "directories.h"
#include "display_modes.h"
#include "drive_report.h"
#include "form_events.h"
#include "hostlens_settings.h"
#include "local_clock.h"
#include "message_box.h"
#include "regional_format.h"
#include "system_info.h"

#include <cstdio>

std::string DifferenceText(const std::string &total, const std::string &free,
                           const RegionalFormat &format)
{
    // Both texts are whole numbers the load handler has just written; anything else counts 0.
    const double difference =
        format.parseNumber(total).value_or(0.0) - format.parseNumber(free).value_or(0.0);
    char text[64];
    // Negative zero compares equal to 0.0, so it prints as "0" and not "-0". "8192" less "3000"
    // prints "5192".
    std::snprintf(text, sizeof text, "%.0f", difference == 0.0 ? 0.0 : difference);
    return text;
}

MainWindowView MainWindowView::Of(WindowControl &window, FormControls &controls)
{
    // Designated initializers must follow the order in which the members are declared, so a new
    // control takes the same place here as in the struct. Each name must also match the control's
    // name in the design.
    return {.frmHostlens = window,
            .lblWinnam = controls.text("lblWinnam"),
            .lblCompname = controls.text("lblCompname"),
            .lblWindir = controls.text("lblWindir"),
            .lblSysdir = controls.text("lblSysdir"),
            .lblVerie = controls.text("lblVerie"),
            .lblTotmem = controls.text("lblTotmem"),
            .lblFreemem = controls.text("lblFreemem"),
            .lblUsedmem = controls.text("lblUsedmem"),
            .lblTotvirmem = controls.text("lblTotvirmem"),
            .lblFreevirmem = controls.text("lblFreevirmem"),
            .lblUsedvirmem = controls.text("lblUsedvirmem"),
            .lblDate = controls.text("lblDate"),
            .lblTime = controls.text("lblTime"),
            .txtDrvlt = controls.text("txtDrvlt"),
            .lblDrive = controls.text("lblDrive"),
            .lblSN = controls.text("lblSN"),
            .lblFree = controls.text("lblFree"),
            .lblTot = controls.text("lblTot"),
            .Combo1 = controls.combo("Combo1"),
            .cmbStartres = controls.combo("cmbStartres"),
            .cmdChange = controls.button("cmdChange"),
            .cmdUndo = controls.button("cmdUndo")};
}

// The report callback captures this, so the form must stay at the same address for as long as
// reports can arrive.
MainForm::MainForm(MainWindowView view, MainFormServices services)
    : m_view(view), m_services(services), m_launches(services.windowThread),
      m_driveReports(services.drives, services.windowThread,
                     [this](const std::string &, const DriveFacts &facts) { showDrive(facts); })
{
}

// Defined here, where SystemInfo is a complete type, as deleting it through the unique_ptr
// requires.
MainForm::~MainForm() = default;

SystemInfo &MainForm::systemInfo()
{
    if (!m_systemInfo)
        m_systemInfo = std::make_unique<SystemInfo>(m_services.system, m_services.platformText);
    return *m_systemInfo;
}

void MainForm::showDateAndTime()
{
    const LocalDateTime now = m_services.clock.Now();
    // The date's text changes once a day, and writing it asks the regional settings each time.
    const LocalDateTime day{.year = now.year, .month = now.month, .day = now.day};
    // Only year, month and day were copied, so the time of day cannot make two values differ. The
    // text is written again when 23:59:59 turns to 00:00:00, or when the clock is set to another
    // day.
    if (day != m_dateShown) {
        m_view.lblDate.setText(m_services.format.shortDate(now));
        m_dateShown = day;
    }
    m_view.lblTime.setText(m_services.format.timeWithSeconds(now));
}

void MainForm::Form_Load()
{
    m_services.display.FillModeList(m_view.cmbStartres);
    m_services.display.FillModeList(m_view.Combo1);
    // Change and Restore keep their steps (the warning, then nothing), and say why nothing.
    if (!m_services.display.AllowsModeChanges())
        for (ButtonControl *button : {&m_view.cmdChange, &m_view.cmdUndo}) {
            button->setToolTip(NoModeChangesText);
            button->setAccessibleDescription(NoModeChangesText);
        }

    showDateAndTime();
    ShowDiskInfo();
    m_view.frmHostlens.setKeyPreview(true);

    m_view.lblWindir.setText(WindowsDirectory(m_services.system, m_services.platformText));
    m_view.lblSysdir.setText(SystemDirectory(m_services.system, m_services.platformText));

    SystemInfo &info = systemInfo();
    m_view.lblWinnam.setText(info.WinName() + " / " + info.WinVersion());
    m_view.lblFreevirmem.setText(std::to_string(info.VirtualMemoryFree()));
    m_view.lblTotvirmem.setText(std::to_string(info.VirtualMemoryTotal()));
    m_view.lblFreemem.setText(std::to_string(info.MemoryFree()));
    m_view.lblTotmem.setText(std::to_string(info.MemoryTotal()));
    m_view.lblVerie.setText(info.IEVersion());

    // Worked out from the texts of the total and free fields, so those must be written before
    // this.
    m_view.lblUsedvirmem.setText(
        DifferenceText(m_view.lblTotvirmem.text(), m_view.lblFreevirmem.text(), m_services.format));
    m_view.lblUsedmem.setText(
        DifferenceText(m_view.lblTotmem.text(), m_view.lblFreemem.text(), m_services.format));

    m_view.lblCompname.setText(info.GetWinComputerName());
}

void MainForm::Timer1_Timer()
{
    systemInfo(); // the tick may come before the load handler
    const FreeMemory now = ReadFreeMemory(m_services.system);
    m_view.lblFreevirmem.setText(std::to_string(now.VirtualMemoryFree));
    m_view.lblFreemem.setText(std::to_string(now.MemoryFree));
    showDateAndTime();
    ShowDiskInfo();
}

void MainForm::ShowDiskInfo()
{
    // With an unchanged letter, as on an ordinary tick, the fields keep their last figures until
    // the new report arrives, so they do not blink empty each second.
    const std::string letter = m_view.txtDrvlt.text();
    // Another drive's figures never stand beside the new letter while its own are on their way.
    if (letter != m_driveShown) {
        for (TextControl *field :
             {&m_view.lblDrive, &m_view.lblSN, &m_view.lblFree, &m_view.lblTot}) {
            field->setText({});
            field->setToolTip({});
        }
        m_driveShown = letter;
        // The tooltips have just been emptied. Were the old text kept here, showDrive could find
        // it equal to the new one and leave the fields without a tooltip.
        m_driveTip.clear();
    }
    m_driveReports.Report(letter);
}

void MainForm::showDrive(const DriveFacts &facts)
{
    // The present texts go in, so a field that ApplyDriveFacts leaves untouched is written back as
    // it was.
    DiskFields fields{m_view.lblDrive.text(), m_view.lblSN.text(), m_view.lblFree.text(),
                      m_view.lblTot.text()};
    const std::string where = ApplyDriveFacts(facts, fields, m_services.format);
    m_view.lblDrive.setText(fields.lblDrive);
    m_view.lblSN.setText(fields.lblSN);
    m_view.lblFree.setText(fields.lblFree);
    m_view.lblTot.setText(fields.lblTot);
    // The same drive a second later: its tooltip stands.
    if (where == m_driveTip)
        return;
    for (TextControl *field : {&m_view.lblDrive, &m_view.lblSN, &m_view.lblFree, &m_view.lblTot})
        field->setToolTip(where);
    m_driveTip = where;
}

void MainForm::Form_KeyPress(int KeyAscii)
{
    // Codes 65 to 90 are A to Z and 97 to 122 are a to z; any other key leaves the letter and the
    // figures as they are.
    const bool upper = KeyAscii >= 65 && KeyAscii <= 90;
    const bool lower = KeyAscii >= 97 && KeyAscii <= 122;
    if (!upper && !lower)
        return;
    // Small letters lie 32 above their capitals: d is 100, and 100 - 32 = 68 is D. The range test
    // above ensures that the code fits a char.
    m_view.txtDrvlt.setText(std::string(1, static_cast<char>(upper ? KeyAscii : KeyAscii - 32)));
    ShowDiskInfo();
}

void MainForm::cmdChange_Click()
{
    const int32_t index = m_view.Combo1.listIndex();
    if (index < 0)
        return; // nothing selected: no mode to apply
    m_services.display.ApplyDisplayMode(index);
    // Read again after the boxes: the mode now in force, whatever ran meanwhile.
    m_view.Combo1.SetListIndex(m_services.display.GetCurrentMode());
}

void MainForm::cmdUndo_Click()
{
    // Uses the selection of the start list, not Combo1's, and leaves both boxes as they are.
    const int32_t index = m_view.cmbStartres.listIndex();
    if (index < 0)
        return;
    m_services.display.ApplyDisplayMode(index);
}

void MainForm::cmdWindowsUpdate_Click()
{
    const std::string address = std::string("http://") + hostlens::UpdateHost + "/?IE";
    LaunchOrExplain(m_launches, "update site", m_services.launcher, m_services.messages,
                    "Start " + address, WindowStyle::MinimizedFocus,
                    "The update web site " + address + " could not be opened.");
}

void MainForm::Exit_Click()
{
    m_view.frmHostlens.Unload();
}

void MainForm::About_Click()
{
    m_services.about.Show();
}

namespace
{

// Click finds a button's handler by name alone, so a new button needs an entry here, spelled as in
// the design. The same holds for the menu and timer tables below.
constexpr Handler<MainForm> Buttons[] = {
    {"cmdChange", &MainForm::cmdChange_Click},
    {"cmdUndo", &MainForm::cmdUndo_Click},
    {"cmdWindowsUpdate", &MainForm::cmdWindowsUpdate_Click},
};
constexpr Handler<MainForm> MenuCommands[] = {
    {"Exit", &MainForm::Exit_Click},
    {"About", &MainForm::About_Click},
};
constexpr Handler<MainForm> Timers[] = {{"Timer1", &MainForm::Timer1_Timer}};

} // namespace

void MainForm::Click(std::string_view button)
{
    RunHandler<MainForm>(*this, Buttons, button);
}

void MainForm::Menu(std::string_view item)
{
    RunHandler<MainForm>(*this, MenuCommands, item);
}

void MainForm::Timer(std::string_view timer)
{
    RunHandler<MainForm>(*this, Timers, timer);
}
