/*
 * Keeps a combo box's current index and its text field in step while a list is filled, emptied or
 * selected.
 */
#include "combo_list_control.h"

#include <QComboBox>
#include <QLineEdit>

void ComboListControl::Clear()
{
    m_combo.clear();
    m_combo.setCurrentIndex(-1);
    if (m_combo.isEditable())
        m_combo.setEditText(QString());
}

void ComboListControl::AddItem(const std::string &text)
{
    // Adding to an empty list must not select the first item: a filled list starts unselected.
    const bool wasEmpty = m_combo.count() == 0;
    m_combo.addItem(QString::fromStdString(text));
    if (wasEmpty) {
        m_combo.setCurrentIndex(-1);
        if (m_combo.isEditable())
            m_combo.setEditText(QString());
    }
}

void ComboListControl::SetListIndex(int32_t index)
{
    m_combo.setCurrentIndex(index >= 0 && index < m_combo.count() ? index : -1);
}

int ComboListControl::SelectedIndex(const QComboBox &combo)
{
    const int index = combo.currentIndex();
    if (index < 0)
        return -1;
    // Typing does not move the index: with entry 2 current and its text altered, currentIndex() is
    // still 2, but the answer here is -1.
    if (combo.isEditable() && combo.currentText() != combo.itemText(index))
        return -1;
    return index;
}
