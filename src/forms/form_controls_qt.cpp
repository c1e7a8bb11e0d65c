/*
 * Carries the form logic's control calls over to Qt widgets, turning UTF-8 into QString on the way
 * in and back on the way out. Each call tests its QPointer first, so a null or destroyed widget
 * yields empty text, -1 or no effect. The combo calls also undo Qt's own selecting, so filling a
 * list leaves nothing selected.
 */
#include "form_controls_qt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace
{

QString Q(const std::string &text)
{
    // The explicit length keeps text after an embedded NUL.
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

template <class Widget> QtText<Widget>::QtText(Widget *widget) : m_widget(widget) {}

template <class Widget> std::string QtText<Widget>::text() const
{
    return m_widget ? m_widget->text().toStdString() : std::string();
}

template <class Widget> void QtText<Widget>::setText(const std::string &text)
{
    if (m_widget)
        m_widget->setText(Q(text));
}

template <class Widget> void QtText<Widget>::setToolTip(const std::string &text)
{
    if (m_widget)
        m_widget->setToolTip(Q(text));
}

// The member bodies are visible only here, so another widget type needs its own instantiation
// here.
template class QtText<QLabel>;
template class QtText<QLineEdit>;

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
    // Details go on after AddItem: an index not yet in the list is dropped.
    if (!m_combo || index < 0 || index >= m_combo->count())
        return;
    m_combo->setItemData(index, Q(text), Qt::ToolTipRole);
    m_combo->setItemData(index, Q(text), Qt::AccessibleDescriptionRole);
}

void QtCombo::SetListIndex(int32_t index)
{
    // With three items, 2 selects the last; 3 and -5 both become -1.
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
    // Typing can leave currentIndex in place: item 1 "abc" edited to "abcd" gives -1, and retyping
    // "abc" gives 1 again.
    if (m_combo->isEditable() && m_combo->currentText() != m_combo->itemText(index))
        return -1;
    return index;
}
