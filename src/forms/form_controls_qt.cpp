#include "form_controls_qt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace
{

QString Q(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// No item selected and, in an editable list, nothing in its text field.
void Unselect(QComboBox &combo)
{
    combo.setCurrentIndex(-1);
    if (combo.isEditable())
        combo.setEditText(QString());
}

} // namespace

QtLabelText::QtLabelText(QLabel *label) : m_label(label) {}

std::string QtLabelText::text() const
{
    return m_label ? m_label->text().toStdString() : std::string();
}

void QtLabelText::setText(const std::string &text)
{
    if (m_label)
        m_label->setText(Q(text));
}

void QtLabelText::setToolTip(const std::string &text)
{
    if (m_label)
        m_label->setToolTip(Q(text));
}

QtLineEditText::QtLineEditText(QLineEdit *edit) : m_edit(edit) {}

std::string QtLineEditText::text() const
{
    return m_edit ? m_edit->text().toStdString() : std::string();
}

void QtLineEditText::setText(const std::string &text)
{
    if (m_edit)
        m_edit->setText(Q(text));
}

void QtLineEditText::setToolTip(const std::string &text)
{
    if (m_edit)
        m_edit->setToolTip(Q(text));
}

QtButton::QtButton(QAbstractButton *button) : m_button(button) {}

void QtButton::setToolTip(const std::string &text)
{
    if (m_button)
        m_button->setToolTip(Q(text));
}

void QtButton::setAccessibleDescription(const std::string &text)
{
    if (m_button)
        m_button->setAccessibleDescription(Q(text));
}

QtCombo::QtCombo(QComboBox *combo) : m_combo(combo) {}

void QtCombo::Clear()
{
    if (!m_combo)
        return;
    m_combo->clear();
    Unselect(*m_combo);
}

void QtCombo::AddItem(const std::string &text)
{
    if (!m_combo)
        return;
    // Adding to an empty list must not select the first item: a filled list starts unselected.
    const bool wasEmpty = m_combo->count() == 0;
    m_combo->addItem(Q(text));
    if (wasEmpty)
        Unselect(*m_combo);
}

void QtCombo::setItemDetail(int32_t index, const std::string &text)
{
    if (!m_combo || index < 0 || index >= m_combo->count())
        return;
    m_combo->setItemData(index, Q(text), Qt::ToolTipRole);
    m_combo->setItemData(index, Q(text), Qt::AccessibleDescriptionRole);
}

void QtCombo::SetListIndex(int32_t index)
{
    if (m_combo)
        m_combo->setCurrentIndex(index >= 0 && index < m_combo->count() ? index : -1);
}

int32_t QtCombo::listIndex() const
{
    if (!m_combo)
        return -1;
    const int index = m_combo->currentIndex();
    if (index < 0)
        return -1;
    if (m_combo->isEditable() && m_combo->currentText() != m_combo->itemText(index))
        return -1;
    return index;
}
