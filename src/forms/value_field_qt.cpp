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
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <cstring>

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
    setAttribute(Qt::WA_OpaquePaintEvent); // the paint event fills it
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

QRect ValueField::textRect() const
{
    // Where a label draws a line of plain text: inside the margin, and set off a little from
    // the frame on the side (or edge) the text is aligned to.
    QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int m = indent();
    if (m < 0 && frameWidth() > 0)
        m = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (m > 0) {
        const Qt::Alignment a = QStyle::visualAlignment(textDirection(), alignment());
        if (a & Qt::AlignLeft)
            r.setLeft(r.left() + m);
        if (a & Qt::AlignRight)
            r.setRight(r.right() - m);
        if (a & Qt::AlignTop)
            r.setTop(r.top() + m);
        if (a & Qt::AlignBottom)
            r.setBottom(r.bottom() - m);
    }
    return r;
}

Qt::LayoutDirection ValueField::textDirection() const
{
    return text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

int ValueField::textFlags() const
{
    const Qt::LayoutDirection direction = textDirection();
    return int(QStyle::visualAlignment(direction, alignment())) | Qt::TextExpandTabs |
           (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
}

bool ValueField::isTextCut() const
{
    const QRect r = textRect();
    return fontMetrics().boundingRect(r, textFlags(), text()).width() > r.width();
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

// Qt's own two styles draw a bordered label as a plain box in the window-text colour around its
// text in the palette's pen; for them the field draws itself with one painter, laying its text
// out once for both the drawing and the test whether it fits (a figure that changes each second
// would otherwise be laid out twice a second, under three painters). Any other style, a
// selectable text, a disabled field: the label draws it, after the fit is tested.
bool ValueField::drawsItself() const
{
    if (!isEnabled() || textInteractionFlags() != Qt::NoTextInteraction || wordWrap() ||
        textFormat() != Qt::PlainText || frameShape() != QFrame::Box ||
        frameShadow() != QFrame::Plain || lineWidth() != 1)
        return false;
    const char *style = this->style()->metaObject()->className();
    return std::strcmp(style, "QFusionStyle") == 0 || std::strcmp(style, "QWindowsStyle") == 0;
}

void ValueField::paintEvent(QPaintEvent *e)
{
    QStyleOption option;
    option.initFrom(this); // the palette's group for an active or inactive window
    const bool itself = drawsItself();
    // The field paints its whole box (it is opaque to Qt, which so paints nothing under it).
    QPainter p(this);
    p.fillRect(rect(), option.palette.brush(backgroundRole()));
    if (!itself && !isTextCut()) {
        p.end();
        QLabel::paintEvent(e);
        return;
    }
    if (itself) {
        p.setPen(option.palette.windowText().color());
        p.drawRect(frameRect().adjusted(0, 0, -1, -1));
    } else {
        drawFrame(&p);
    }
    const QString shown = text();
    if (shown.isEmpty())
        return;
    const QRect r = textRect();
    p.setPen(QPen(option.palette.brush(foregroundRole()), 0));
    if (itself) {
        QRect drawn;
        p.drawText(r, textFlags(), shown, &drawn);
        if (drawn.width() <= r.width())
            return;
        p.fillRect(r, option.palette.brush(backgroundRole())); // drawn clipped to r
    }
    // A cut figure must not pass for a whole one: draw it elided; the tooltip has it all.
    p.drawText(r, textFlags(), fontMetrics().elidedText(shown, Qt::ElideRight, r.width()));
}
