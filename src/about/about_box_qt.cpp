#include "about_box_qt.h"

QtAboutBox::QtAboutBox(std::function<QWidget *()> makeDialog) : m_makeDialog(std::move(makeDialog))
{
}

// An open dialog outlives the main window (the program runs on until it is closed too), so it
// is left to delete itself on close.
QtAboutBox::~QtAboutBox() = default;

void QtAboutBox::Show()
{
    if (!m_dialog && m_makeDialog) {
        m_dialog = m_makeDialog();
        if (m_dialog)
            m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!m_dialog)
        return;
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}
