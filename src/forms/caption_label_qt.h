#pragma once

#include <QLabel>

// A caption: the plain label on a row that names the field, box or list beside it. Where that
// control, its buddy, carries the caption as its own accessible name (a value field, the drive
// letter's box), the caption has no name of its own for a screen reader and says nothing, so each
// fact is announced once ("Total memory: 24680656"), not the caption and then the caption again
// with the figure. Where the control is named otherwise (a mode list, by its selected mode), the
// caption keeps its name. Either way it tells a reader which control it labels.
class CaptionLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CaptionLabel(const QString &text, QWidget *parent = nullptr);
};
