#pragma once

#include "form_layout.h"

// The main window frmHostlens as designed: caption, client area, controls and menu bar.
namespace layout
{

const Form &MainWindowDesign();

} // namespace layout
