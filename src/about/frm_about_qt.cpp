#include "frm_about_qt.h"

#include "about_layout.h"
#include "form_controls_qt.h"
#include "form_layout_qt.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

#include <vector>

namespace
{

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

} // namespace

frmAbout::frmAbout(const AboutServices &services, const QIcon &icon) : QDialog(nullptr)
{
    // A tool window stays out of the task bar; taking the type resets WA_QuitOnClose, which the
    // dialog needs to keep the program running after the main window has closed.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowIcon(icon.isNull() ? QApplication::windowIcon() : icon);
    setWindowTitle(QString::fromUtf8(layout::AboutDialogDesign().caption));

    buildControls();
    m_lblTitleText = std::make_unique<QtLabelText>(m_lblTitle);
    m_lblVersionText = std::make_unique<QtLabelText>(m_lblVersion);
    m_form =
        std::make_unique<AboutForm>(AboutView{*this, *m_lblTitleText, *m_lblVersionText}, services);
    m_form->Form_Load();
    // What a screen reader says as the box opens, after its name: the title and version the load
    // handler has just written, and the line about the program.
    setAccessibleDescription(m_lblTitle->text() + QStringLiteral(", ") + m_lblVersion->text() +
                             QStringLiteral(". ") + m_lblDescription->text());
    placeControls();
}

frmAbout::frmAbout(const AboutServices &services) : frmAbout(services, QIcon()) {}

frmAbout::~frmAbout() = default;

void frmAbout::buildControls()
{
    for (const layout::Control &r : layout::AboutDialogDesign().controls) {
        QWidget *w = nullptr;
        switch (r.kind) {
        case layout::Kind::Label: {
            auto *label = new QLabel(QString::fromUtf8(r.text), this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(layout::QtAlignment(r.align, Qt::AlignTop));
            label->setWordWrap(r.wordWrap);
            if (r.colour)
                m_colouredLabels.append({label, *r.colour});
            w = label;
            break;
        }
        case layout::Kind::Line:
            w = new LineControl(layout::QtColour(r.colour.value_or(layout::Rgb{})), this);
            break;
        case layout::Kind::Button: {
            auto *button = new QPushButton(QString::fromUtf8(r.text), this);
            button->setAutoDefault(true);
            button->setDefault(layout::IsDefault(r.role));
            w = button;
            break;
        }
        default:
            continue; // the dialog has no other kinds
        }
        w->setObjectName(QString::fromLatin1(r.name));
        if (r.index >= 0)
            w->setProperty("index", r.index);
        m_placed.append({w, &r});
    }

    m_lblTitle = findChild<QLabel *>(QStringLiteral("lblTitle"));
    m_lblVersion = findChild<QLabel *>(QStringLiteral("lblVersion"));
    m_lblDescription = findChild<QLabel *>(QStringLiteral("lblDescription"));
    m_cmdOK = findChild<QPushButton *>(QStringLiteral("cmdOK"));
    m_cmdMail = findChild<QPushButton *>(QStringLiteral("cmdMail"));
    m_cmdSysInfo = findChild<QPushButton *>(QStringLiteral("cmdSysInfo"));

    colourLabels();

    // OK answers Enter and Escape (QDialog rejects on Escape); a focused button takes Enter.
    // The buttons take the focus in their tab order; labels take none.
    std::vector<QWidget *> tabOrder;
    for (const layout::Control *row : layout::TabOrder(layout::AboutDialogDesign()))
        for (const Placed &p : m_placed)
            if (p.row == row && row->kind == layout::Kind::Button)
                tabOrder.push_back(p.widget);
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    if (!tabOrder.empty())
        tabOrder.front()->setFocus();

    for (QPushButton *button : {m_cmdOK, m_cmdMail, m_cmdSysInfo})
        connect(button, &QPushButton::clicked, this,
                [this, button] { m_form->Click(button->objectName().toStdString()); });
}

// Places every control from the design by the one twips-to-pixel rule. Where the dialog's font
// needs more room than the table gives (a wide or tall font), the whole layout grows by one factor
// across and one down, like dialog units, so that no text is cut and the proportions hold.
void frmAbout::placeControls()
{
    const layout::Form &design = layout::AboutDialogDesign();
    const layout::Growth growth = layout::GrowthToFit(design, layout::QtTextMeasure(font()));
    for (const Placed &p : m_placed) {
        QRect geometry = layout::QtRect(p.row->twips, growth.across, growth.down);
        if (p.row->kind == layout::Kind::Line)
            geometry.setHeight(p.row->penPx);
        p.widget->setGeometry(geometry);
    }
    setFixedSize(layout::Pixels(design.clientWidthTwips, growth.across),
                 layout::Pixels(design.clientHeightTwips, growth.down));
}

// A label of a fixed text colour (black, in the design) keeps it where it reads on the dialog's
// background, and gets that background as its own, so that its colours always come as a pair. On
// a background it would not read on (a dark palette), it takes the palette's own pair of text and
// window colours instead.
void frmAbout::colourLabels()
{
    const QColor window = palette().color(QPalette::Window);
    const layout::Rgb background{static_cast<uint8_t>(window.red()),
                                 static_cast<uint8_t>(window.green()),
                                 static_cast<uint8_t>(window.blue())};
    for (const auto &[label, colour] : m_colouredLabels) {
        const bool reads = layout::ContrastRatio(colour, background) >= layout::ReadableContrast;
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText,
                     reads ? layout::QtColour(colour) : palette().color(QPalette::WindowText));
        pal.setColor(QPalette::Window, window);
        label->setPalette(pal);
        label->setAutoFillBackground(true);
    }
}

void frmAbout::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourLabels(); // a theme changed while the box is open
    if (event->type() == QEvent::FontChange && !m_placed.isEmpty())
        placeControls();
}

void frmAbout::setCaption(const std::string &text)
{
    setWindowTitle(QString::fromStdString(text));
}

void frmAbout::Unload()
{
    close();
}
