#pragma once

#include "about_box.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The About dialog as Qt windows: one at a time, made by `makeDialog` (a window without an
// owner) when none is open, deleted when it is closed.
class QtAboutBox : public AboutBox
{
public:
    explicit QtAboutBox(std::function<QWidget *()> makeDialog);
    ~QtAboutBox() override;

    void Show() override;

private:
    std::function<QWidget *()> m_makeDialog;
    QPointer<QWidget> m_dialog;
};
