#pragma once

#include "form_layout.h"

// The main window frmHostlens as designed: caption, client area, controls, menu bar and Timer1.
namespace layout
{

const Form &MainWindowDesign();

} // namespace layout
