#include "frm_about_qt.h"

#include "about_layout.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

frmAbout::frmAbout(const AboutServices &services, const QIcon &icon)
    : QDialog(nullptr), qtforms::FormWindow(layout::AboutDialogDesign(), *this),
      m_form(AboutView::Of(*this, *this), services)
{
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowIcon(icon.isNull() ? QApplication::windowIcon() : icon);
    m_form.Form_Load();
    // What a screen reader says as the box opens, after its name: the title and version the load
    // handler has just written, and the line about the program.
    auto shown = [this](const char *name) { return static_cast<QLabel *>(control(name))->text(); };
    setAccessibleDescription(shown("lblTitle") + QStringLiteral(", ") + shown("lblVersion") +
                             QStringLiteral(". ") + shown("lblDescription"));
}

frmAbout::frmAbout(const AboutServices &services) : frmAbout(services, QIcon()) {}

void frmAbout::onClick(const layout::Control &button)
{
    m_form.Click(button.name);
}
