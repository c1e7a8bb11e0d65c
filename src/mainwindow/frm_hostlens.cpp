/*
 * Builds the main window from the layout's design and keeps its fields filled from the services.
 * The constructor makes the controls and menus and starts a one-second timer; Form_Load then fills
 * the fields, and each tick refreshes free memory, the date and time, and the drive figures. A
 * typed letter passes through eventFilter to Form_KeyPress, which changes the drive letter and has
 * ShowDiskInfo report again. The mode buttons pass the selected list index to the display service.
 */
#include "frm_hostlens.h"

#include "combo_list_control.h"
#include "command_launch.h"
#include "directories.h"
#include "display_modes.h"
#include "drive_report.h"
#include "form_layout_qt.h"
#include "hostlens_settings.h"
#include "main_window_layout.h"
#include "message_box.h"
#include "regional_format_qt.h"
#include "system_info.h"
#include "value_field.h"
#include "window_font.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <vector>

frmHostlens::frmHostlens(MainWindowServices services, QWidget *parent)
    : QMainWindow(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmHostlens"));
    setWindowTitle(QString::fromUtf8(layout::MainWindowDesign().caption));
    setFont(WindowFont());
    buildControls();
    buildMenus();

    // The timer runs from the window's creation, before the load handler has run.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &frmHostlens::Timer1_Timer);
    m_timer1->start();
}

frmHostlens::~frmHostlens()
{
    // Form_Load installs the filter, so a window destroyed before loading has none to remove.
    if (m_keyPreview)
        qApp->removeEventFilter(this);
}

void frmHostlens::buildControls()
{
    const layout::Form &design = layout::MainWindowDesign();
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(layout::Pixels(design.clientWidthTwips),
                         layout::Pixels(design.clientHeightTwips));
    setCentralWidget(client);

    QHash<QString, QWidget *> byName;
    // Parents are looked up among the controls already made, so a frame must stand before its
    // children in the design. Otherwise the lookup gives null and the child would become a window
    // of its own.
    for (const layout::Control &c : design.controls) {
        QWidget *parent = c.parent ? byName.value(QLatin1String(c.parent)) : client;
        const QString text = QString::fromUtf8(c.text);
        const Qt::Alignment align = layout::QtAlignment(c.align);
        QWidget *w = nullptr;
        switch (c.kind) {
        case layout::Kind::Label:
            if (c.look == layout::Look::ValueField) {
                auto *field = new ValueField(parent);
                field->setText(text);
                field->setAlignment(align);
                w = field;
            } else {
                auto *label = new QLabel(text, parent);
                label->setAlignment(align);
                w = label;
            }
            break;
        case layout::Kind::TextBox: {
            auto *edit = new QLineEdit(text, parent);
            edit->setAlignment(align);
            edit->setReadOnly(c.readOnly);
            w = edit;
            break;
        }
        case layout::Kind::ComboBox: {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            // Text confirmed with Enter must not become an entry, because an entry's index is what
            // the display service gets as the mode to apply.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->lineEdit()->setReadOnly(c.readOnly);
            w = combo;
            break;
        }
        case layout::Kind::Button: {
            auto *button = new QPushButton(text, parent);
            button->setAutoDefault(false);
            button->setDefault(false);
            w = button;
            break;
        }
        case layout::Kind::Frame:
            w = new QGroupBox(text, parent);
            break;
        case layout::Kind::Line:
            continue; // the main window has none
        }
        w->setObjectName(QLatin1String(c.name));
        w->setEnabled(c.enabled);
        // The geometry is relative to the parent, so a control in a frame is placed from the
        // frame's corner.
        w->setGeometry(layout::QtRect(c.twips));
        byName.insert(w->objectName(), w);
    }

    // The cast is unchecked: a name asked for here must be a label with the ValueField look in the
    // design. A missing name gives null, and the handlers use these pointers without testing them.
    // The casts further down need the matching kind in the same way.
    auto field = [&](const char *name) {
        return static_cast<ValueField *>(byName.value(QLatin1String(name)));
    };
    lblWinnam = field("lblWinnam");
    lblCompname = field("lblCompname");
    lblWindir = field("lblWindir");
    lblSysdir = field("lblSysdir");
    lblVerie = field("lblVerie");
    lblTotmem = field("lblTotmem");
    lblFreemem = field("lblFreemem");
    lblUsedmem = field("lblUsedmem");
    lblTotvirmem = field("lblTotvirmem");
    lblFreevirmem = field("lblFreevirmem");
    lblUsedvirmem = field("lblUsedvirmem");
    lblDate = field("lblDate");
    lblTime = field("lblTime");
    lblDrive = field("lblDrive");
    lblSN = field("lblSN");
    lblFree = field("lblFree");
    lblTot = field("lblTot");
    txtDrvlt = static_cast<QLineEdit *>(byName.value(QStringLiteral("txtDrvlt")));
    Combo1 = static_cast<QComboBox *>(byName.value(QStringLiteral("Combo1")));
    cmbStartres = static_cast<QComboBox *>(byName.value(QStringLiteral("cmbStartres")));
    cmdChange = static_cast<QPushButton *>(byName.value(QStringLiteral("cmdChange")));
    cmdUndo = static_cast<QPushButton *>(byName.value(QStringLiteral("cmdUndo")));
    cmdWindowsUpdate = static_cast<QPushButton *>(byName.value(QStringLiteral("cmdWindowsUpdate")));

    // The controls of the tab order by their tab index; the disabled ones never take the focus.
    std::vector<const layout::Control *> tabOrder;
    for (const layout::Control &c : design.controls)
        if (c.tabIndex >= 0)
            tabOrder.push_back(&c);
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto *a, const auto *b) { return a->tabIndex < b->tabIndex; });
    // Each call links one pair, so the chain is built step by step: for indexes 0, 1, 2 it links 0
    // to 1, then 1 to 2. Starting at 1 also covers an empty list and a single control.
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(byName.value(QLatin1String(tabOrder[i - 1]->name)),
                    byName.value(QLatin1String(tabOrder[i]->name)));
    // The window is not shown yet; Qt remembers the choice and gives this button the focus when
    // the window becomes active.
    cmdWindowsUpdate->setFocus();

    connect(cmdChange, &QPushButton::clicked, this, &frmHostlens::cmdChange_Click);
    connect(cmdUndo, &QPushButton::clicked, this, &frmHostlens::cmdUndo_Click);
    connect(cmdWindowsUpdate, &QPushButton::clicked, this, &frmHostlens::cmdWindowsUpdate_Click);
}

void frmHostlens::buildMenus()
{
    QHash<QString, QMenu *> dropDowns;
    // A drop-down must come before its items in the design, as its pointer is looked up and used
    // at once.
    for (const layout::MenuItem &item : layout::MainWindowDesign().menu) {
        const QString name = QLatin1String(item.name);
        const QString caption = QString::fromUtf8(item.caption);
        if (item.dropDown) {
            QMenu *menu = menuBar()->addMenu(caption);
            menu->setObjectName(name);
            dropDowns.insert(name, menu);
            continue;
        }
        QAction *action = item.parent
                              ? dropDowns.value(QLatin1String(item.parent))->addAction(caption)
                              : menuBar()->addAction(caption);
        action->setObjectName(name);
        action->setShortcut(layout::QtShortcut(item.shortcut));
        action->setShortcutContext(Qt::WindowShortcut);
        // Commands are connected by name; an item with another name appears in the menu but runs
        // nothing.
        if (name == QLatin1String("Exit")) {
            m_exit = action;
            connect(action, &QAction::triggered, this, &frmHostlens::Exit_Click);
        } else if (name == QLatin1String("About")) {
            m_aboutAction = action;
            connect(action, &QAction::triggered, this, &frmHostlens::About_Click);
        }
    }
}

SystemInfo &frmHostlens::systemInfo()
{
    // The load handler and the timer tick both come through here, so whichever runs first makes
    // the object and the other finds it.
    if (!m_systemInfo)
        m_systemInfo = std::make_unique<SystemInfo>(m_services.system, m_services.platformText);
    return *m_systemInfo;
}

QString frmHostlens::DateText(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, QLocale::ShortFormat);
}

QString frmHostlens::TimeText(const QTime &time, const QLocale &locale)
{
    // The locale's time with seconds, as the clock ticks each second; a time alone has no zone.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Matches a run of t standing alone, with the blanks before it: "HH:mm:ss t" becomes
    // "HH:mm:ss". The trim below covers a format that begins with the zone and leaves a blank in
    // front.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    format.remove(zone);
    return locale.toString(time, format.trimmed());
}

QString frmHostlens::DifferenceText(const QString &total, const QString &free,
                                    const QLocale &locale)
{
    const double difference = locale.toDouble(total) - locale.toDouble(free);
    return QString::number(difference, 'f', 0);
}

void frmHostlens::showDateAndTime()
{
    // Read once for both fields, so that around midnight the date and the time belong to the same
    // moment.
    const QDateTime now = m_services.clock();
    lblDate->setText(DateText(now.date(), m_services.locale));
    lblTime->setText(TimeText(now.time(), m_services.locale));
}

void frmHostlens::Form_Load()
{
    // Both boxes are filled by the same routine, and the index of the entry chosen in either goes
    // to ApplyDisplayMode as it is.
    ComboListControl startList(*cmbStartres);
    m_services.display.FillModeList(startList);
    ComboListControl workingList(*Combo1);
    m_services.display.FillModeList(workingList);

    showDateAndTime();
    ShowDiskInfo();

    // The filter sits on the application because one on the window would not see the keys sent to
    // its child controls. The flag also tells the destructor that there is a filter to remove.
    if (!m_keyPreview) {
        qApp->installEventFilter(this);
        m_keyPreview = true;
    }

    lblWindir->setText(
        QString::fromStdString(WindowsDirectory(m_services.system, m_services.platformText)));
    lblSysdir->setText(
        QString::fromStdString(SystemDirectory(m_services.system, m_services.platformText)));

    SystemInfo &info = systemInfo();
    lblWinnam->setText(QString::fromStdString(info.WinName() + " / " + info.WinVersion()));
    lblFreevirmem->setText(QString::number(info.VirtualMemoryFree()));
    lblTotvirmem->setText(QString::number(info.VirtualMemoryTotal()));
    lblFreemem->setText(QString::number(info.MemoryFree()));
    lblTotmem->setText(QString::number(info.MemoryTotal()));
    lblVerie->setText(QString::fromStdString(info.IEVersion()));

    // Worked out from the texts of the total and free fields, so those four must be written first.
    lblUsedvirmem->setText(
        DifferenceText(lblTotvirmem->text(), lblFreevirmem->text(), m_services.locale));
    lblUsedmem->setText(DifferenceText(lblTotmem->text(), lblFreemem->text(), m_services.locale));

    lblCompname->setText(QString::fromStdString(systemInfo().GetWinComputerName()));
}

void frmHostlens::Timer1_Timer()
{
    systemInfo(); // the tick may come before the load handler
    const FreeMemory now = ReadFreeMemory(m_services.system);
    lblFreevirmem->setText(QString::number(now.VirtualMemoryFree));
    lblFreemem->setText(QString::number(now.MemoryFree));
    showDateAndTime();
    ShowDiskInfo();
}

void frmHostlens::ShowDiskInfo()
{
    // The present texts go in, so a field that ReportDrive leaves untouched is written back as it
    // was.
    DiskFields fields{lblDrive->text().toStdString(), lblSN->text().toStdString(),
                      lblFree->text().toStdString(), lblTot->text().toStdString()};
    const QString where = QString::fromStdString(
        ReportDrive(m_services.drives, txtDrvlt->text().toStdString(), fields,
                    QtRegionalFormat(m_services.locale)));
    lblDrive->setText(QString::fromStdString(fields.lblDrive));
    lblSN->setText(QString::fromStdString(fields.lblSN));
    lblFree->setText(QString::fromStdString(fields.lblFree));
    lblTot->setText(QString::fromStdString(fields.lblTot));
    for (ValueField *f : {lblDrive, lblSN, lblFree, lblTot})
        f->setToolTip(where);
}

bool frmHostlens::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: a character typed anywhere in this window reaches the key handler first and
    // then goes on unchanged. Key events travel up the parent chain, so take each one once, at
    // the widget that has the focus (or the window itself when nothing has).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        QWidget *focus = focusWidget();
        // The application's filter sees the events of every window, so the first test leaves out
        // keys typed in others, such as the About dialog.
        if (w->window() == this && (w == focus || (!focus && w == this))) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A letter held with Alt or Meta is a command key, not a typed character.
            const bool command = key->modifiers() & (Qt::AltModifier | Qt::MetaModifier);
            // Keys without a character, such as the arrows, have an empty text. A Ctrl combination
            // that gives a control code gets through here, but Form_KeyPress turns it down.
            if (key->text().size() == 1 && !command)
                Form_KeyPress(key->text().at(0).unicode());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmHostlens::Form_KeyPress(int KeyAscii)
{
    // The codes of A to Z and a to z. Anything else, such as the digit 1 (49), leaves the drive
    // letter alone.
    const bool upper = KeyAscii >= 65 && KeyAscii <= 90;
    const bool lower = KeyAscii >= 97 && KeyAscii <= 122;
    if (!upper && !lower)
        return;
    // The field holds one capital letter: d (100) replaces what was there with "D". The report
    // follows at once instead of waiting for the next tick.
    txtDrvlt->setText(QString(QChar(KeyAscii)).toUpper());
    ShowDiskInfo();
}

void frmHostlens::cmdChange_Click()
{
    const int32_t index = ComboListControl::SelectedIndex(*Combo1);
    if (index < 0)
        return; // nothing selected: no mode to apply
    // The list is set afterwards from what GetCurrentMode reports, not from the index chosen, so
    // it need not end on the entry the user picked.
    m_services.display.ApplyDisplayMode(index);
    // SetListIndex leaves the list unselected for -1 or any index it does not hold.
    ComboListControl(*Combo1).SetListIndex(m_services.display.GetCurrentMode());
}

void frmHostlens::cmdUndo_Click()
{
    // The start list has its own selection, separate from Combo1's, and this handler changes
    // neither.
    const int32_t index = ComboListControl::SelectedIndex(*cmbStartres);
    if (index < 0)
        return;
    m_services.display.ApplyDisplayMode(index);
}

void frmHostlens::cmdWindowsUpdate_Click()
{
    const QString address =
        QStringLiteral("http://%1/?IE").arg(QString::fromUtf8(hostlens::UpdateHost));
    const LaunchResult result =
        m_services.launcher.Launch((QStringLiteral("Start ") + address).toStdString(),
                                   WindowStyle::MinimizedFocus);
    // The message box is only for a launch that did not start; the launcher's own error, when it
    // gives one, follows after a blank line.
    if (result.started)
        return;
    QString text = QStringLiteral("The update web site %1 could not be opened.").arg(address);
    if (!result.error.empty())
        text += QStringLiteral("\n\n") + QString::fromStdString(result.error);
    m_services.messages.MsgBox(text.toStdString(), MsgBoxStyle::Critical);
}

void frmHostlens::Exit_Click()
{
    close();
}

void frmHostlens::About_Click()
{
    // The dialog deletes itself when closed, which sets the QPointer to null, so the next click
    // makes a new one. While it is open, the click reuses it. An empty makeAbout is tested first
    // because calling one would throw, and it may also return null, in which case nothing is
    // shown.
    if (!m_about && m_services.makeAbout) {
        m_about = m_services.makeAbout();
        if (m_about)
            m_about->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!m_about)
        return;
    // For a dialog already open, show() changes nothing; raising and activating it brings it out
    // from behind other windows.
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}
