#pragma once

#include <QLabel>

// A bordered, read-only label that shows one figure or text, in the palette's base colours (so a
// theme changed while the program runs reaches it). When its text is wider than the field, its
// tooltip shows the whole text (followed by any tooltip set on the field).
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

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
};
