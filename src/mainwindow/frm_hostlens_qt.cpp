#include "frm_hostlens_qt.h"

#include "caption_label_qt.h"
#include "form_controls_qt.h"
#include "form_layout_qt.h"
#include "main_window_layout.h"
#include "side_thread.h"
#include "value_field_qt.h"
#include "window_font_qt.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <type_traits>
#include <utility>

namespace
{

// The style draws the menu bar's extension button and the group boxes from PNG images, and the
// first PNG read loads every image-format plugin to ask it about the format. Done on a side
// thread while the controls are built, that wait is off the window's start; Qt's image reader
// serialises its plugin loading, so the menu bar's read simply takes the loaded plugins.
void loadImagePlugins()
{
    QByteArray nothing;
    QBuffer device(&nothing);
    device.open(QIODevice::ReadOnly);
    QImageReader(&device, "png").canRead();
}

} // namespace

frmHostlens::frmHostlens(MainFormServices services, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmHostlens"));
    setWindowTitle(QString::fromUtf8(layout::MainWindowDesign().caption));
    setFont(WindowFont());
    posixio::SideThread imagePlugins(loadImagePlugins);
    buildControls();
    m_form = std::make_unique<MainForm>(makeView(), services);
    buildMenus();
    imagePlugins.join();

    // The timer runs from the window's creation, before the load handler has run.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, [this] { m_form->Timer1_Timer(); });
    m_timer1->start();
}

frmHostlens::~frmHostlens()
{
    // Nothing reaches the form while the widgets go.
    m_timer1->stop();
    setKeyPreview(false);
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
                auto *label = new CaptionLabel(text, parent);
                label->setAlignment(align);
                w = label;
            }
            break;
        case layout::Kind::TextBox: {
            // The text goes in once the box has the window's font: laid out in the default
            // font first, it would load a second font at start-up.
            auto *edit = new QLineEdit(parent);
            edit->setText(text);
            edit->setAlignment(align);
            edit->setReadOnly(c.readOnly);
            w = edit;
            break;
        }
        case layout::Kind::ComboBox: {
            auto *combo = new QComboBox(parent);
            // Editable through its own line edit: setEditable() would also build the drop-down
            // list's view at once, which the combo otherwise builds when first opened.
            combo->setLineEdit(new QLineEdit(combo));
            combo->setInsertPolicy(QComboBox::NoInsert);
            // Typed text stays as typed: completed inline, it would select a mode the user
            // never picked once the field lost the focus.
            combo->setCompleter(nullptr);
            combo->lineEdit()->setReadOnly(c.readOnly);
            w = combo;
            break;
        }
        case layout::Kind::Button: {
            // A focused button takes Enter; outside a dialog none becomes the window's default.
            auto *button = new QPushButton(text, parent);
            button->setAutoDefault(true);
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
        w->setGeometry(layout::QtRect(c.twips));
        byName.insert(w->objectName(), w);
    }

    // A screen reader reads each caption with the control on its row that it names ("Total
    // memory:" "24680656"); a value field that no caption names is named by its design text.
    for (const layout::Control &c : design.controls) {
        if (c.buddy)
            static_cast<QLabel *>(byName.value(QLatin1String(c.name)))
                ->setBuddy(byName.value(QLatin1String(c.buddy)));
        if (c.look == layout::Look::ValueField && !layout::CaptionOf(design, c.name))
            byName.value(QLatin1String(c.name))->setAccessibleName(QString::fromUtf8(c.text));
    }
    for (ValueField *field : client->findChildren<ValueField *>())
        field->setAllFacts([this] { return allFacts(); });

    // The controls of the tab order by their tab index; the disabled ones never take the focus.
    const std::vector<const layout::Control *> tabOrder = layout::TabOrder(design);
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(byName.value(QLatin1String(tabOrder[i - 1]->name)),
                    byName.value(QLatin1String(tabOrder[i]->name)));
    if (!tabOrder.empty())
        byName.value(QLatin1String(tabOrder.front()->name))->setFocus();

    for (QPushButton *button : client->findChildren<QPushButton *>())
        connect(button, &QPushButton::clicked, this,
                [this, button] { m_form->Click(button->objectName().toStdString()); });
}

void frmHostlens::buildMenus()
{
    QHash<QString, QMenu *> dropDowns;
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
        connect(action, &QAction::triggered, this, [this, &item] { m_form->Menu(item.name); });
    }
}

// Every fact the window shows, one a line, with its caption.
QString frmHostlens::allFacts() const
{
    return QString::fromStdString(
        layout::FactsText(layout::MainWindowDesign(), [this](const layout::Control &c) {
            QString value;
            if (c.kind == layout::Kind::TextBox)
                value = findChild<QLineEdit *>(QLatin1String(c.name))->text();
            else if (c.kind == layout::Kind::ComboBox)
                value = findChild<QComboBox *>(QLatin1String(c.name))->currentText();
            else
                value = findChild<QLabel *>(QLatin1String(c.name))->text();
            return value.toStdString();
        }));
}

template <class Handle, class Widget> Handle &frmHostlens::handle(const char *name)
{
    auto *widget = findChild<Widget *>(QLatin1String(name));
    Q_ASSERT(widget);
    if constexpr (std::is_base_of_v<TextControl, Handle>) {
        m_texts.push_back(std::make_unique<Handle>(widget));
        return static_cast<Handle &>(*m_texts.back());
    } else if constexpr (std::is_base_of_v<ButtonControl, Handle>) {
        m_buttons.push_back(std::make_unique<Handle>(widget));
        return static_cast<Handle &>(*m_buttons.back());
    } else {
        m_combos.push_back(std::make_unique<Handle>(widget));
        return static_cast<Handle &>(*m_combos.back());
    }
}

MainWindowView frmHostlens::makeView()
{
    auto label = [this](const char *name) -> TextControl & {
        return handle<QtLabelText, QLabel>(name);
    };
    return MainWindowView{
        .frmHostlens = *this,
        .lblWinnam = label("lblWinnam"),
        .lblCompname = label("lblCompname"),
        .lblWindir = label("lblWindir"),
        .lblSysdir = label("lblSysdir"),
        .lblVerie = label("lblVerie"),
        .lblTotmem = label("lblTotmem"),
        .lblFreemem = label("lblFreemem"),
        .lblUsedmem = label("lblUsedmem"),
        .lblTotvirmem = label("lblTotvirmem"),
        .lblFreevirmem = label("lblFreevirmem"),
        .lblUsedvirmem = label("lblUsedvirmem"),
        .lblDate = label("lblDate"),
        .lblTime = label("lblTime"),
        .txtDrvlt = handle<QtLineEditText, QLineEdit>("txtDrvlt"),
        .lblDrive = label("lblDrive"),
        .lblSN = label("lblSN"),
        .lblFree = label("lblFree"),
        .lblTot = label("lblTot"),
        .Combo1 = handle<QtCombo, QComboBox>("Combo1"),
        .cmbStartres = handle<QtCombo, QComboBox>("cmbStartres"),
        .cmdChange = handle<QtButton, QPushButton>("cmdChange"),
        .cmdUndo = handle<QtButton, QPushButton>("cmdUndo"),
    };
}

void frmHostlens::Form_Load()
{
    m_form->Form_Load();
}

void frmHostlens::setCaption(const std::string &text)
{
    setWindowTitle(QString::fromStdString(text));
}

void frmHostlens::setKeyPreview(bool on)
{
    if (on == m_keyPreview)
        return;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    m_keyPreview = on;
}

void frmHostlens::Unload()
{
    close();
}

bool frmHostlens::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: a character typed anywhere in this window reaches the key handler first and
    // then goes on unchanged. Key events travel up the parent chain, so take each one once, at
    // the widget that has the focus (or the window itself when nothing has).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        QWidget *focus = focusWidget();
        if (w->window() == this && (w == focus || (!focus && w == this))) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A letter held with Alt or Meta is a command key, not a typed character.
            const bool command = key->modifiers() & (Qt::AltModifier | Qt::MetaModifier);
            if (key->text().size() == 1 && !command)
                m_form->Form_KeyPress(key->text().at(0).unicode());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
