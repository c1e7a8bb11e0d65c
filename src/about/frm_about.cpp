#include "frm_about.h"

#include "command_launch.h"
#include "hostlens_settings.h"
#include "message_box.h"
#include "sys_info_launcher.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{

constexpr double TwipsPerPixel = 15.0;
constexpr int ClientWidthTw = 5415;
constexpr int ClientHeightTw = 2970;

enum class Kind { Label, Line, Button };

// One control of the dialog. Positions and sizes are in twips, relative to the client area; a
// line runs from (leftTw, topTw) to (leftTw + widthTw, topTw) and is penPx pixels thick.
struct ControlRow {
    Kind kind;
    const char *name;
    int index; // the element of a control array, or -1
    const char *text;
    int leftTw, topTw, widthTw, heightTw;
    QRgb color; // text colour of a label (0 keeps the default), colour of a line
    int penPx;
};

constexpr QRgb Black = 0xff000000;
constexpr QRgb DarkGrey = 0xff808080;
constexpr QRgb White = 0xffffffff;

const ControlRow Layout[] = {
    {Kind::Label, "lblTitle", -1, "Application Title", 90, 240, 3885, 480, Black, 0},
    {Kind::Label, "lblVersion", -1, "Version", 90, 780, 3885, 225, 0, 0},
    {Kind::Label, "lblDescription", -1,
     "Shows all kinds of facts about the machine it runs on, at a glance.", 90, 1125, 3885, 1170,
     Black, 0},
    // The white line lies one pixel lower and further in, under the dark one: an etched rule.
    {Kind::Line, "Line1", 1, nullptr, 90, 2445, 5654 - 90, 0, DarkGrey, 1},
    {Kind::Line, "Line1", 0, nullptr, 105, 2460, 5654 - 105, 0, White, 2},
    {Kind::Button, "cmdOK", -1, "OK", 120, 2520, 1260, 345, 0, 0},
    {Kind::Button, "cmdMail", -1, "Email Tavrin", 1800, 2520, 1455, 375, 0, 0},
    {Kind::Button, "cmdSysInfo", -1, "&More System Info...", 3600, 2520, 1485, 345, 0, 0},
};

const ControlRow &row(int i)
{
    return Layout[i];
}

// A drawn line: a filled strip of its colour, clipped by the dialog where it runs past the edge.
class LineControl : public QWidget
{
public:
    LineControl(QColor color, QWidget *parent) : QWidget(parent), m_color(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
    }

private:
    QColor m_color;
};

int position(int twips, double scale)
{
    return qRound(twips * scale / TwipsPerPixel);
}
int extent(int twips, double scale)
{
    return static_cast<int>(std::ceil(twips * scale / TwipsPerPixel - 1e-9));
}

} // namespace

frmAbout::frmAbout(const AboutServices &services, const QIcon &icon)
    : QDialog(nullptr), m_services(services)
{
    // A tool window stays out of the task bar; taking the type resets WA_QuitOnClose, which the
    // dialog needs to keep the program running after the main window has closed.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowIcon(icon.isNull() ? QApplication::windowIcon() : icon);
    setWindowTitle(QStringLiteral("About MyApp"));

    buildControls();
    loadForm();
    placeControls(); // after the load handler, so the texts it sets are the ones that must fit
}

frmAbout::frmAbout(const AboutServices &services) : frmAbout(services, QIcon()) {}

frmAbout::~frmAbout() = default;

void frmAbout::buildControls()
{
    for (int i = 0; i < static_cast<int>(std::size(Layout)); ++i) {
        const ControlRow &r = row(i);
        QWidget *w = nullptr;
        switch (r.kind) {
        case Kind::Label: {
            auto *label = new QLabel(QString::fromUtf8(r.text), this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (r.color != 0) {
                QPalette pal = label->palette();
                pal.setColor(QPalette::WindowText, QColor::fromRgb(r.color));
                label->setPalette(pal);
            }
            w = label;
            break;
        }
        case Kind::Line:
            w = new LineControl(QColor::fromRgb(r.color), this);
            break;
        case Kind::Button: {
            auto *button = new QPushButton(QString::fromUtf8(r.text), this);
            button->setAutoDefault(true);
            w = button;
            break;
        }
        }
        w->setObjectName(QString::fromLatin1(r.name));
        if (r.index >= 0)
            w->setProperty("index", r.index);
        m_placed.append({w, i});
    }

    m_lblTitle = findChild<QLabel *>(QStringLiteral("lblTitle"));
    m_lblVersion = findChild<QLabel *>(QStringLiteral("lblVersion"));
    m_lblDescription = findChild<QLabel *>(QStringLiteral("lblDescription"));
    m_cmdOK = findChild<QPushButton *>(QStringLiteral("cmdOK"));
    m_cmdMail = findChild<QPushButton *>(QStringLiteral("cmdMail"));
    m_cmdSysInfo = findChild<QPushButton *>(QStringLiteral("cmdSysInfo"));

    m_lblDescription->setWordWrap(true);

    // OK answers Enter and Escape (QDialog rejects on Escape); a focused button takes Enter.
    m_cmdOK->setDefault(true);
    setTabOrder(m_cmdOK, m_cmdSysInfo);
    setTabOrder(m_cmdSysInfo, m_cmdMail);
    m_cmdOK->setFocus();

    connect(m_cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOKClick);
    connect(m_cmdMail, &QPushButton::clicked, this, &frmAbout::cmdMailClick);
    connect(m_cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfoClick);
}

// Places every control from the table at 15 twips to the pixel. Where the dialog's font needs
// more room than the table gives (a wide or tall font), the whole layout grows by one factor
// across and one down, like dialog units, so that no text is cut and the proportions hold.
void frmAbout::placeControls()
{
    double sx = 1.0;
    double sy = 1.0;
    const ControlRow *description = nullptr;
    for (const Placed &p : m_placed) {
        const ControlRow &r = row(p.tableRow);
        if (r.kind == Kind::Line)
            continue;
        if (p.widget == m_lblDescription) {
            description = &r; // wraps: its height depends on the width it gets
            continue;
        }
        const QSize hint = p.widget->sizeHint();
        sx = std::max(sx, hint.width() * TwipsPerPixel / r.widthTw);
        sy = std::max(sy, hint.height() * TwipsPerPixel / r.heightTw);
    }
    if (description) {
        const int needed = m_lblDescription->heightForWidth(extent(description->widthTw, sx));
        sy = std::max(sy, needed * TwipsPerPixel / description->heightTw);
    }

    for (const Placed &p : m_placed) {
        const ControlRow &r = row(p.tableRow);
        if (r.kind == Kind::Line) {
            const int left = position(r.leftTw, sx);
            p.widget->setGeometry(left, position(r.topTw, sy),
                                  position(r.leftTw + r.widthTw, sx) - left, r.penPx);
        } else {
            p.widget->setGeometry(position(r.leftTw, sx), position(r.topTw, sy),
                                  extent(r.widthTw, sx), extent(r.heightTw, sy));
        }
    }
    setFixedSize(extent(ClientWidthTw, sx), extent(ClientHeightTw, sy));
}

void frmAbout::loadForm()
{
    const QString title = QString::fromUtf8(hostlens::AppTitle);
    setWindowTitle(QStringLiteral("About ") + title);
    m_lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                              .arg(hostlens::AppVersionMajor)
                              .arg(hostlens::AppVersionMinor)
                              .arg(hostlens::AppVersionRevision));
    m_lblTitle->setText(title);
}

void frmAbout::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) &&
        !m_placed.isEmpty())
        placeControls();
}

void frmAbout::cmdOKClick()
{
    close();
}

void frmAbout::cmdMailClick()
{
    const QString address = QString::fromUtf8(hostlens::AuthorEmail);
    const LaunchResult result = m_services.launcher.Launch(
        (QStringLiteral("Start mailto:") + address + QStringLiteral("?Subject=Hostlens1")).toStdString(),
        WindowStyle::MinimizedFocus);
    if (result.started)
        return;
    QString text = QStringLiteral("A new mail message to %1 could not be opened.").arg(address);
    if (!result.error.empty())
        text += QStringLiteral("\n\n") + QString::fromStdString(result.error);
    m_services.messageBox.MsgBox(text.toStdString(), MsgBoxStyle::Critical);
}

void frmAbout::cmdSysInfoClick()
{
    StartSysInfo(m_services.registry, m_services.fileProbe, m_services.launcher,
                 m_services.messageBox);
}
