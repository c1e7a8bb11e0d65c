#pragma once

#include "background_work.h"
#include "drive_reports.h"
#include "form_controls.h"
#include "regional_format.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class AboutBox;
class CommandLauncher;
class DriveSource;
class LocalClock;
class MessageBoxPort;
class DisplayModeCatalogue;
class PlatformText;
class RegionalFormat;
class SystemInfo;
class SystemSource;
class WindowThread;

// The main window's controls that its handlers touch, as the layout names them.
struct MainWindowView {
    // The view of a window's controls, each the one the layout names: how every front end, and
    // the tests, make it.
    static MainWindowView Of(WindowControl &window, FormControls &controls);

    WindowControl &frmHostlens;
    TextControl &lblWinnam;
    TextControl &lblCompname;
    TextControl &lblWindir;
    TextControl &lblSysdir;
    TextControl &lblVerie;
    TextControl &lblTotmem;
    TextControl &lblFreemem;
    TextControl &lblUsedmem;
    TextControl &lblTotvirmem;
    TextControl &lblFreevirmem;
    TextControl &lblUsedvirmem;
    TextControl &lblDate;
    TextControl &lblTime;
    TextControl &txtDrvlt;
    TextControl &lblDrive;
    TextControl &lblSN;
    TextControl &lblFree;
    TextControl &lblTot;
    ComboControl &Combo1;
    ComboControl &cmbStartres;
    ButtonControl &cmdChange;
    ButtonControl &cmdUndo;
};

// What the main window reaches the machine through. The program hands in the real adapters;
// tests hand in fakes. All of them must outlive the form.
struct MainFormServices {
    SystemSource &system;
    const PlatformText &platformText;
    DriveSource &drives;
    DisplayModeCatalogue &display;
    CommandLauncher &launcher;
    MessageBoxPort &messages;
    const RegionalFormat &format;
    const LocalClock &clock;
    AboutBox &about;
    // The window's thread, where work that ends late hands back what follows it.
    WindowThread &windowThread;
};

// The main window's behaviour, whatever toolkit draws it: the load handler, the timer tick, the
// key handler, the commands and the drive report. The window routes its events here.
//
// A handler may be entered again while another waits in a message box (a tick while
// ApplyDisplayMode asks its question): the tick touches only the live fields, and no handler
// keeps a control's state across a box.
//
// Nothing a handler asks of the machine holds the window long: the drive report and the launch
// of the update site run off the window's thread, which waits for them a short while; what comes
// later is shown when it comes (DriveReports, BackgroundWork).
class MainForm
{
public:
    MainForm(MainWindowView view, MainFormServices services);
    ~MainForm();

    void Form_Load();
    void Timer1_Timer();
    void Form_KeyPress(int KeyAscii);
    void cmdChange_Click();
    void cmdUndo_Click();
    void cmdWindowsUpdate_Click();
    void Exit_Click();
    void About_Click();

    // The window's events by the names the layout gives what raised them: a button's click, a
    // menu command, a timer falling due. A name without a handler does nothing.
    void Click(std::string_view button);
    void Menu(std::string_view item);
    void Timer(std::string_view timer);

    // Reports on the drive whose letter txtDrvlt holds. The fields of another drive than the
    // one shown before are cleared at once; the report's own texts follow when its facts come.
    void ShowDiskInfo();
    // Something asked of the machine whose outcome has not been shown yet: a drive report's
    // facts, a launch's failure.
    bool Waiting() const { return m_driveReports.Pending() || m_launches.Waiting(); }

private:
    SystemInfo &systemInfo();
    void showDateAndTime();
    void showDrive(const DriveFacts &facts);

    MainWindowView m_view;
    MainFormServices m_services;
    std::unique_ptr<SystemInfo> m_systemInfo; // created on first use, kept for the form's life
    std::optional<LocalDateTime> m_dateShown; // the day lblDate shows (its time left at 0)
    std::string m_driveShown;                 // the letter the disk fields are about
    std::string m_driveTip;                   // their tooltip
    // Last, so they go first: nothing they hand back later finds the form half gone.
    BackgroundWork m_launches;
    DriveReports m_driveReports;
};

// What Change and Restore say where the desktop lets no program change the display mode.
inline constexpr const char *NoModeChangesText =
    "This desktop does not let programs change the display mode.";

// The difference of two figure texts read by the user's number format, as plain decimal digits:
// what the used-memory fields show.
std::string DifferenceText(const std::string &total, const std::string &free,
                           const RegionalFormat &format);
