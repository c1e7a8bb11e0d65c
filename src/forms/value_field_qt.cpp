#include "value_field_qt.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

namespace
{

// Qt's own interface for a label names it by its text and gives a reader nothing else. A value
// field is named like an input: by its caption (Qt finds the label whose buddy it is, and that
// label also gives the labelled-by relation), and its text is read as the figure it shows.
class ValueFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ValueFieldAccessible(ValueField *field)
        : QAccessibleWidget(field, QAccessible::StaticText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? shown() : name;
        }
        if (t == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(t);
    }

    // The text interface: the whole figure, even where the field shows it cut.
    QString text(int startOffset, int endOffset) const override
    {
        const QString s = shown();
        startOffset = qBound(0, startOffset, int(s.size()));
        endOffset = endOffset < 0 ? int(s.size()) : qBound(startOffset, endOffset, int(s.size()));
        return s.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    QString shown() const { return static_cast<const QLabel *>(widget())->text(); }
};

QAccessibleInterface *valueFieldAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ValueField") && object && object->isWidgetType())
        return new ValueFieldAccessible(static_cast<ValueField *>(object));
    return nullptr;
}

} // namespace

ValueField::ValueField(QWidget *parent) : QLabel(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(valueFieldAccessible), true);
    Q_UNUSED(factoryInstalled);

    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // Roles, not copied colours: the field follows the palette whenever it changes.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
}

// A selectable label keeps a text document of its own, which fifteen fields at start would pay
// for in memory and drawing; it is made when the mouse first comes to the field.
void ValueField::makeSelectable()
{
    if (textInteractionFlags() & Qt::TextSelectableByMouse)
        return;
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::NoFocus); // after the flags, which would give it the click focus
}

void ValueField::enterEvent(QEnterEvent *e)
{
    makeSelectable();
    QLabel::enterEvent(e);
}

void ValueField::mousePressEvent(QMouseEvent *e)
{
    makeSelectable();
    QLabel::mousePressEvent(e);
}

void ValueField::setAllFacts(std::function<QString()> facts)
{
    m_allFacts = std::move(facts);
}

void ValueField::contextMenuEvent(QContextMenuEvent *e)
{
    // Shown without waiting in it, and gone once closed: the window runs on under it.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(tr("&Copy"));
    copy->setObjectName(QStringLiteral("copy"));
    connect(copy, &QAction::triggered, this, [this] {
        QGuiApplication::clipboard()->setText(hasSelectedText() ? selectedText() : text());
    });
    if (m_allFacts) {
        QAction *all = menu->addAction(tr("Copy &all facts"));
        all->setObjectName(QStringLiteral("copyAllFacts"));
        connect(all, &QAction::triggered, this,
                [this] { QGuiApplication::clipboard()->setText(m_allFacts()); });
    }
    menu->popup(e->globalPos());
}

bool ValueField::isTextCut() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

QString ValueField::effectiveToolTip() const
{
    if (!isTextCut())
        return toolTip();
    if (toolTip().isEmpty())
        return text();
    return text() + QLatin1Char('\n') + toolTip();
}

bool ValueField::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        const QString tip = effectiveToolTip();
        auto *help = static_cast<QHelpEvent *>(e);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QLabel::event(e);
}

void ValueField::paintEvent(QPaintEvent *e)
{
    if (!isTextCut()) {
        QLabel::paintEvent(e);
        return;
    }
    // A cut figure must not pass for a whole one: draw it elided; the tooltip has it all.
    QPainter p(this);
    drawFrame(&p);
    const QRect r = contentsRect().adjusted(margin(), 0, -margin(), 0);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(r, static_cast<int>(alignment()),
               fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}
