#pragma once

#include "form_controls.h"

#include <QPointer>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;

// The control handles over Qt widgets. A handle outliving its widget does nothing.

class QtLabelText : public TextControl
{
public:
    explicit QtLabelText(QLabel *label);
    std::string text() const override;
    void setText(const std::string &text) override;
    void setToolTip(const std::string &text) override;

private:
    QPointer<QLabel> m_label;
};

class QtLineEditText : public TextControl
{
public:
    explicit QtLineEditText(QLineEdit *edit);
    std::string text() const override;
    void setText(const std::string &text) override;
    void setToolTip(const std::string &text) override;

private:
    QPointer<QLineEdit> m_edit;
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
