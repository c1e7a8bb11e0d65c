#pragma once

#include "form_controls.h"

#include <QPointer>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;

// The control handles over Qt widgets. A handle outliving its widget does nothing.

// A text handle over a widget with text, setText and setToolTip: a label or a line edit.
template <class Widget> class QtText : public TextControl
{
public:
    explicit QtText(Widget *widget);
    std::string text() const override;
    void setText(const std::string &text) override;
    void setToolTip(const std::string &text) override;

private:
    QPointer<Widget> m_widget;
};
extern template class QtText<QLabel>;
extern template class QtText<QLineEdit>;

// Named, so that a view's header can declare them without the widgets' headers.
class QtLabelText final : public QtText<QLabel>
{
public:
    using QtText::QtText;
};
class QtLineEditText final : public QtText<QLineEdit>
{
public:
    using QtText::QtText;
};

class QtButton : public ButtonControl
{
public:
    explicit QtButton(QAbstractButton *button);
    void setToolTip(const std::string &text) override;
    void setAccessibleDescription(const std::string &text) override;

private:
    QPointer<QAbstractButton> m_button;
};

class QtCombo : public ComboControl
{
public:
    explicit QtCombo(QComboBox *combo);
    void Clear() override;
    void AddItem(const std::string &text) override;
    void setItemDetail(int32_t index, const std::string &text) override;
    void SetListIndex(int32_t index) override;
    int32_t listIndex() const override;

private:
    QPointer<QComboBox> m_combo;
};
