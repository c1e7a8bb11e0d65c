#pragma once

#include <QLabel>

#include <functional>

// A bordered, read-only label that shows one figure or text, in the palette's base colours (so a
// theme changed while the program runs reaches it). When its text is wider than the field, its
// tooltip shows the whole text (followed by any tooltip set on the field).
//
// Its text selects with the mouse (which, on X11, also offers it to a middle-button paste), and
// its context menu copies the selection, or the whole text when nothing is selected, and, where
// the window gives them, all the facts of the window as text. It never takes the keyboard focus,
// so the window's tab order stays as it is.
//
// To a screen reader the field is a read-only text named by its caption (the label whose buddy
// it is) or by its accessible name, and its text is the figure: "Total memory:" "24680656".
class ValueField : public QLabel
{
    Q_OBJECT
public:
    explicit ValueField(QWidget *parent = nullptr);

    // True when the text needs more room than the field has.
    bool isTextCut() const;
    // What hovering shows: the whole text when it is cut, then the field's own tooltip.
    QString effectiveToolTip() const;
    // What the menu's "Copy all facts" copies; without it the menu has no such entry.
    void setAllFacts(std::function<QString()> facts);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void makeSelectable();
    bool drawsItself() const;
    // The box the text is drawn in, and how it is aligned there.
    QRect textRect() const;
    Qt::LayoutDirection textDirection() const;
    int textFlags() const;

    std::function<QString()> m_allFacts;
};
