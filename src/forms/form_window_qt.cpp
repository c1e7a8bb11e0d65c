#include "form_window_qt.h"

#include "caption_label_qt.h"
#include "form_controls_qt.h"
#include "form_layout_qt.h"
#include "side_thread.h"
#include "value_field_qt.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <cstring>
#include <functional>

namespace qtforms
{
namespace
{

// A drawn line: a filled strip of its colour, clipped by the window where it runs past the edge.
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

// The style draws the menu bar's extension button and the group boxes from PNG images, and the
// first PNG read loads every image-format plugin to ask it about the format. Done on a side
// thread while the controls are built, that wait is off the window's start; Qt's image reader
// serialises its plugin loading, so the menu bar's read simply takes the loaded plugins.
void LoadImagePlugins()
{
    QByteArray nothing;
    QBuffer device(&nothing);
    device.open(QIODevice::ReadOnly);
    QImageReader(&device, "png").canRead();
}

bool DrawsImages(const layout::Form &design)
{
    if (!design.menu.empty())
        return true;
    for (const layout::Control &c : design.controls)
        if (c.kind == layout::Kind::Frame)
            return true;
    return false;
}

QString Q(const char *text)
{
    return QString::fromUtf8(text);
}

// Key preview: a character typed anywhere in the window reaches the handler first and then goes
// on unchanged. Key events travel up the parent chain, so each one is taken once, at the widget
// that has the focus (or the window itself when nothing has).
class KeyPreviewFilter : public QObject
{
public:
    KeyPreviewFilter(QWidget &window, std::function<void(int)> typed)
        : m_window(window), m_typed(std::move(typed))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            QWidget *focus = m_window.focusWidget();
            if (w->window() == &m_window && (w == focus || (!focus && w == &m_window))) {
                const auto *key = static_cast<QKeyEvent *>(event);
                // A letter held with Alt or Meta is a command key, not a typed character.
                const bool command = key->modifiers() & (Qt::AltModifier | Qt::MetaModifier);
                if (key->text().size() == 1 && !command)
                    m_typed(key->text().at(0).unicode());
            }
        }
        return false;
    }

private:
    QWidget &m_window;
    std::function<void(int)> m_typed;
};

} // namespace

// What the window's widgets and timers are connected through, and what watches the window for
// the palette and font it is drawn in; gone first, so nothing reaches the form once it goes.
class FormWindow::Events : public QObject
{
public:
    Events(FormWindow &form)
        : m_form(form), keys(form.m_window, [&form](int code) { form.onKeyPreview(code); })
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_form.m_window) {
            if (event->type() == QEvent::PaletteChange)
                m_form.colourLabels(); // a theme changed while the window is open
            else if (event->type() == QEvent::FontChange)
                m_form.placeControls();
        }
        return false;
    }

private:
    FormWindow &m_form;

public:
    KeyPreviewFilter keys;
    bool keyPreview = false;
};

FormWindow::FormWindow(const layout::Form &design, QWidget &window, std::optional<QFont> font)
    : m_design(design), m_window(window), m_events(std::make_unique<Events>(*this))
{
    std::optional<posixio::SideThread> imagePlugins;
    if (DrawsImages(design))
        imagePlugins.emplace(LoadImagePlugins);

    window.setObjectName(Q(design.name));
    window.setWindowTitle(Q(design.caption));
    if (font)
        window.setFont(*font);
    if (design.border == layout::Border::FixedDialog) {
        // A tool window stays out of the task bar. Taking a window type resets WA_QuitOnClose.
        window.setWindowFlags((design.showInTaskbar ? Qt::Dialog : Qt::Tool) |
                              Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    window.setAttribute(Qt::WA_QuitOnClose, true);

    if (auto *main = qobject_cast<QMainWindow *>(&window)) {
        m_client = new QWidget(main);
        m_client->setObjectName(QStringLiteral("client"));
        main->setCentralWidget(m_client);
    } else {
        m_client = &window;
    }
    buildControls();
    buildMenu();
    placeControls();
    colourLabels();
    window.installEventFilter(m_events.get());
    if (imagePlugins)
        imagePlugins->join();
    startTimers(); // from the window's creation, before the load handler has run
}

FormWindow::~FormWindow()
{
    // Nothing reaches the form while the widgets go.
    for (const auto &[row, timer] : m_timers)
        timer->stop();
    setKeyPreview(false);
    m_events.reset();
}

void FormWindow::buildControls()
{
    for (const layout::Control &c : m_design.controls) {
        QWidget *parent = m_client;
        if (c.parent)
            parent = control(c.parent);
        const QString text = Q(c.text);
        QWidget *w = nullptr;
        switch (c.kind) {
        case layout::Kind::Label: {
            QLabel *label = nullptr;
            if (c.look == layout::Look::ValueField)
                label = new ValueField(parent);
            else if (c.look == layout::Look::Caption)
                label = new CaptionLabel(QString(), parent);
            else
                label = new QLabel(parent);
            // A figure or a name read from the machine is shown as it is, never as markup.
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
            // A caption sits on its row's line, as the field beside it does; a text stands
            // from the top of its box down.
            label->setAlignment(layout::QtAlignment(
                c.align, c.look == layout::Look::Text ? Qt::AlignTop : Qt::AlignVCenter));
            label->setWordWrap(c.wordWrap);
            w = label;
            break;
        }
        case layout::Kind::TextBox: {
            // The text goes in once the box has the window's font: laid out in the default
            // font first, it would load a second font at start-up.
            auto *edit = new QLineEdit(parent);
            edit->setText(text);
            edit->setAlignment(layout::QtAlignment(c.align));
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
            // Typed text stays as typed: completed inline, it would select an item the user
            // never picked once the field lost the focus.
            combo->setCompleter(nullptr);
            combo->lineEdit()->setReadOnly(c.readOnly);
            w = combo;
            break;
        }
        case layout::Kind::Button: {
            // A focused button takes Enter; Enter elsewhere in a dialog presses the default one.
            auto *button = new QPushButton(text, parent);
            button->setAutoDefault(true);
            button->setDefault(layout::IsDefault(c.role));
            QObject::connect(button, &QPushButton::clicked, m_events.get(),
                             [this, &c] { onClick(c); });
            if (layout::IsCancel(c.role))
                QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), &m_window),
                                 &QShortcut::activated, button, &QPushButton::click);
            w = button;
            break;
        }
        case layout::Kind::Frame:
            w = new QGroupBox(text, parent);
            break;
        case layout::Kind::Line:
            w = new LineControl(layout::QtColour(c.colour.value_or(layout::Rgb{})), parent);
            break;
        }
        w->setObjectName(QLatin1String(c.name));
        if (c.index >= 0)
            w->setProperty("index", c.index);
        w->setEnabled(c.enabled);
        m_controls.push_back({&c, w});
    }

    // A screen reader reads each caption with the control it names ("Total memory:"
    // "24680656"); a value field that no caption names is named by its design text.
    for (const Built &b : m_controls) {
        if (b.row->buddy)
            static_cast<QLabel *>(b.widget)->setBuddy(control(b.row->buddy));
        if (auto *field = qobject_cast<ValueField *>(b.widget)) {
            if (!layout::CaptionOf(m_design, b.row->name))
                field->setAccessibleName(Q(b.row->text));
            field->setAllFacts([this] { return QString::fromStdString(factsText()); });
        }
    }

    // The controls of the tab order that take the focus, by their tab index; the disabled ones
    // never get it, and the first that can has it when the window opens.
    std::vector<QWidget *> tabOrder;
    for (const layout::Control *row : layout::TabOrder(m_design))
        if (QWidget *w = control(row->name, row->index); w && (w->focusPolicy() & Qt::TabFocus))
            tabOrder.push_back(w);
    for (size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    for (QWidget *w : tabOrder)
        if (w->isEnabled()) {
            w->setFocus();
            break;
        }
}

void FormWindow::buildMenu()
{
    auto *main = qobject_cast<QMainWindow *>(&m_window);
    if (!main || m_design.menu.empty())
        return;
    std::vector<std::pair<const char *, QMenu *>> dropDowns;
    auto dropDown = [&](const char *name) -> QMenu * {
        for (const auto &[n, menu] : dropDowns)
            if (std::strcmp(n, name) == 0)
                return menu;
        return nullptr;
    };
    for (const layout::MenuItem &item : m_design.menu) {
        const QString caption = Q(item.caption);
        if (item.dropDown) {
            QMenu *menu = main->menuBar()->addMenu(caption);
            menu->setObjectName(QLatin1String(item.name));
            dropDowns.emplace_back(item.name, menu);
            continue;
        }
        QMenu *into = item.parent ? dropDown(item.parent) : nullptr;
        QAction *action = into ? into->addAction(caption) : main->menuBar()->addAction(caption);
        action->setObjectName(QLatin1String(item.name));
        action->setShortcut(layout::QtShortcut(item.shortcut));
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, m_events.get(),
                         [this, &item] { onMenu(item); });
    }
}

void FormWindow::startTimers()
{
    for (const layout::Timer &t : m_design.timers) {
        auto *timer = new QTimer(&m_window);
        timer->setObjectName(Q(t.name));
        timer->setInterval(t.intervalMs);
        QObject::connect(timer, &QTimer::timeout, m_events.get(), [this, &t] { onTimer(t); });
        timer->start();
        m_timers.emplace_back(&t, timer);
    }
}

void FormWindow::placeControls()
{
    const layout::Growth growth =
        layout::GrowthToFit(m_design, layout::QtTextMeasure(m_window.font()));
    for (const Built &b : m_controls) {
        QRect geometry = layout::QtRect(b.row->twips, growth.across, growth.down);
        if (b.row->kind == layout::Kind::Line)
            geometry.setHeight(b.row->penPx);
        // A field is placed, never laid out: fixed at its size, a new text each second asks its
        // parent for no new layout (which would wake the event loop once more each time).
        if (qobject_cast<ValueField *>(b.widget))
            b.widget->setFixedSize(geometry.size());
        b.widget->setGeometry(geometry);
    }
    const QSize client(layout::Pixels(m_design.clientWidthTwips, growth.across),
                       layout::Pixels(m_design.clientHeightTwips, growth.down));
    // A sizable window keeps its controls where they are, and shows or clips the client area.
    if (m_client != &m_window || m_design.border == layout::Border::FixedDialog)
        m_client->setFixedSize(client);
    else
        m_window.resize(client);
}

// A label of a fixed text colour keeps it where it reads on the window's background, and gets
// that background as its own, so that its colours always come as a pair. On a background it
// would not read on (a dark palette), it takes the palette's own pair of text and window colours
// instead.
void FormWindow::colourLabels()
{
    const QColor window = m_window.palette().color(QPalette::Window);
    const layout::Rgb background{static_cast<uint8_t>(window.red()),
                                 static_cast<uint8_t>(window.green()),
                                 static_cast<uint8_t>(window.blue())};
    for (const Built &b : m_controls) {
        if (b.row->kind != layout::Kind::Label || !b.row->colour)
            continue;
        const bool reads =
            layout::ContrastRatio(*b.row->colour, background) >= layout::ReadableContrast;
        QPalette pal = b.widget->palette();
        pal.setColor(QPalette::WindowText, reads ? layout::QtColour(*b.row->colour)
                                                 : m_window.palette().color(QPalette::WindowText));
        pal.setColor(QPalette::Window, window);
        b.widget->setPalette(pal);
        b.widget->setAutoFillBackground(true);
    }
}

std::string FormWindow::factsText() const
{
    return layout::FactsText(m_design, [this](const layout::Control &c) {
        QWidget *w = control(c.name, c.index);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return edit->text().toStdString();
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->currentText().toStdString();
        if (auto *label = qobject_cast<QLabel *>(w))
            return label->text().toStdString();
        return std::string();
    });
}

QWidget *FormWindow::control(const char *name, int index) const
{
    for (const Built &b : m_controls)
        if (b.row->index == index && std::strcmp(b.row->name, name) == 0)
            return b.widget;
    return nullptr;
}

QTimer *FormWindow::timer(const char *name) const
{
    for (const auto &[row, timer] : m_timers)
        if (std::strcmp(row->name, name) == 0)
            return timer;
    return nullptr;
}

void FormWindow::setCaption(const std::string &text)
{
    m_window.setWindowTitle(QString::fromStdString(text));
}

void FormWindow::setKeyPreview(bool on)
{
    if (!m_events || on == m_events->keyPreview)
        return;
    if (on)
        qApp->installEventFilter(&m_events->keys);
    else
        qApp->removeEventFilter(&m_events->keys);
    m_events->keyPreview = on;
}

void FormWindow::Unload()
{
    m_window.close();
}

TextControl &FormWindow::text(const char *name)
{
    return m_texts.get(name, [&]() -> std::unique_ptr<TextControl> {
        // A text control of either kind the window builds.
        QWidget *w = control(name);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return std::make_unique<QtLineEditText>(edit);
        return std::make_unique<QtLabelText>(qobject_cast<QLabel *>(w));
    });
}

ComboControl &FormWindow::combo(const char *name)
{
    return m_combos.get(
        name, [&] { return std::make_unique<QtCombo>(qobject_cast<QComboBox *>(control(name))); });
}

ButtonControl &FormWindow::button(const char *name)
{
    return m_buttons.get(name, [&] {
        return std::make_unique<QtButton>(qobject_cast<QAbstractButton *>(control(name)));
    });
}

} // namespace qtforms
