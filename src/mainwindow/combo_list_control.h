#pragma once

#include "list_control.h"

class QComboBox;

// Lets the display-mode routines fill a combo box.
class ComboListControl : public ListControl
{
public:
    explicit ComboListControl(QComboBox &combo) : m_combo(combo) {}

    void Clear() override;
    void AddItem(const std::string &text) override;
    void SetListIndex(int32_t index) override;

    // The selected entry as the commands see it: -1 when nothing is selected, and also when the
    // text field of an editable list has been edited away from the selected entry's text.
    static int SelectedIndex(const QComboBox &combo);

private:
    QComboBox &m_combo;
};
