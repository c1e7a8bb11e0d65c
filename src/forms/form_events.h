#pragma once

#include <span>
#include <string_view>

// A form's handlers by the names of what raises them (a button, a menu command, a timer), so
// that every window routes an event by its name alone and the names meet the handlers in the
// form logic, once.
template <class Form> struct Handler {
    const char *name;
    void (Form::*run)();
};

// Runs the handler named `name`; a name without one does nothing.
template <class Form>
void RunHandler(Form &form, std::span<const Handler<Form>> handlers, std::string_view name)
{
    for (const Handler<Form> &h : handlers)
        if (name == h.name) {
            (form.*h.run)();
            return;
        }
}
