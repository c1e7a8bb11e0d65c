#pragma once

#include <QDateTime>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class CommandLauncher;
class DisplayModeCatalogue;
class DriveSource;
class MessageBoxPort;
class PlatformText;
class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class SystemInfo;
class SystemSource;
class ValueField;

// What the main window reaches the machine through. app/main.cpp hands in the real adapters;
// tests hand in fakes.
struct MainWindowServices {
    SystemSource &system;
    DriveSource &drives;
    DisplayModeCatalogue &display;
    CommandLauncher &launcher;
    MessageBoxPort &messages;
    const PlatformText &platformText; // the system's 8-bit texts, decoded for the fields
    // Makes a new About dialog, without an owner; called when none is open.
    std::function<QWidget *()> makeAbout;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    QLocale locale = QLocale();
};

class frmHostlens : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmHostlens(MainWindowServices services, QWidget *parent = nullptr);
    ~frmHostlens() override;

    // The load handler: fills every field once. Runs after construction and before the first
    // show, so a message box it raises comes before the window.
    void Form_Load();

    // The date and time texts, in the user's locale's short date and time formats.
    static QString DateText(const QDate &date, const QLocale &locale);
    static QString TimeText(const QTime &time, const QLocale &locale);
    // The difference of two figure texts, as the used-memory fields show it.
    static QString DifferenceText(const QString &total, const QString &free, const QLocale &locale);

    QTimer *timer() const { return m_timer1; }
    QWidget *aboutDialog() const { return m_about; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void Timer1_Timer();
    void cmdChange_Click();
    void cmdUndo_Click();
    void cmdWindowsUpdate_Click();
    void Exit_Click();
    void About_Click();

private:
    void buildControls();
    void buildMenus();
    void Form_KeyPress(int KeyAscii);
    void ShowDiskInfo();
    SystemInfo &systemInfo();
    void showDateAndTime();

    MainWindowServices m_services;
    std::unique_ptr<SystemInfo> m_systemInfo; // created on first use, kept for the window's life
    bool m_keyPreview = false;
    QPointer<QWidget> m_about;

    QTimer *m_timer1 = nullptr;
    ValueField *lblWinnam = nullptr;
    ValueField *lblCompname = nullptr;
    ValueField *lblWindir = nullptr;
    ValueField *lblSysdir = nullptr;
    ValueField *lblVerie = nullptr;
    ValueField *lblTotmem = nullptr;
    ValueField *lblFreemem = nullptr;
    ValueField *lblUsedmem = nullptr;
    ValueField *lblTotvirmem = nullptr;
    ValueField *lblFreevirmem = nullptr;
    ValueField *lblUsedvirmem = nullptr;
    ValueField *lblDate = nullptr;
    ValueField *lblTime = nullptr;
    QLineEdit *txtDrvlt = nullptr;
    ValueField *lblDrive = nullptr;
    ValueField *lblSN = nullptr;
    ValueField *lblFree = nullptr;
    ValueField *lblTot = nullptr;
    QComboBox *Combo1 = nullptr;
    QComboBox *cmbStartres = nullptr;
    QPushButton *cmdChange = nullptr;
    QPushButton *cmdUndo = nullptr;
    QPushButton *cmdWindowsUpdate = nullptr;
    QAction *m_exit = nullptr;
    QAction *m_aboutAction = nullptr;
};
