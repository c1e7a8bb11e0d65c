/*
 * Draws a framed label that admits when its text does not fit. Painting and the tooltip both ask
 * isTextCut, so an elided figure comes with a tooltip that holds it whole, while a text that fits
 * is left to QLabel.
 */
#include "value_field.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

ValueField::ValueField(QWidget *parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Text));
    setPalette(pal);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
}

bool ValueField::isTextCut() const
{
    // The contents rectangle already leaves out the frame, so only the margin is taken off, once
    // for each side. A text exactly as wide as the room counts as whole.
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
        // Handled here in both cases, or the base class would go on to show the plain tooltip.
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
    // The same width that isTextCut measures against.
    const QRect r = contentsRect().adjusted(margin(), 0, -margin(), 0);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, static_cast<int>(alignment()),
               fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}
