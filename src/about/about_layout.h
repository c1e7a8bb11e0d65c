#pragma once

#include "form_layout.h"

// The About dialog frmAbout as designed: a fixed dialog of three labels, a two-tone separator
// (the control array Line1) and three push buttons.
namespace layout
{

const Form &AboutDialogDesign();

} // namespace layout
