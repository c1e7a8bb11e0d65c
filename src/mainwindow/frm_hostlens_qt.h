#pragma once

#include "main_form.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QTimer;

// The main window in Qt: the widgets built from the window's layout, the menu bar, key preview
// and Timer1. Its handlers are MainForm's; the window only routes events to them.
class frmHostlens : public QMainWindow, private WindowControl
{
    Q_OBJECT
public:
    explicit frmHostlens(MainFormServices services, QWidget *parent = nullptr);
    ~frmHostlens() override;

    // Runs the load handler; the program calls it after construction and before the first show,
    // so a message box it raises comes before the window.
    void Form_Load();

    MainForm &form() { return *m_form; }
    QTimer *timer() const { return m_timer1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    MainWindowView makeView();
    QString allFacts() const;

    void setCaption(const std::string &text) override;
    void setKeyPreview(bool on) override;
    void Unload() override;

    template <class Handle, class Widget> Handle &handle(const char *name);

    std::vector<std::unique_ptr<TextControl>> m_texts;
    std::vector<std::unique_ptr<ComboControl>> m_combos;
    std::vector<std::unique_ptr<ButtonControl>> m_buttons;
    std::unique_ptr<MainForm> m_form;
    bool m_keyPreview = false;
    QTimer *m_timer1 = nullptr;
};
