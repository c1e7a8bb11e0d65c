#pragma once

#include <QLabel>

// A bordered, read-only label that shows one figure or text. When its text is wider than the
// field, its tooltip shows the whole text (followed by any tooltip set on the field).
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
