// A window that exists once and is reached by its name: created and loaded on first reference, gone once unloaded.
#pragma once

#include "forms/Form.h"

namespace forms {

// Window derives from Form and from SingleForm<Window>, and lets SingleForm<Window> call its constructor.
template <typename Window> class SingleForm
{
public:
    // The window; referring to it while none is loaded creates and loads a new one.
    static Window &instance()
    {
        if (!s_window) {
            Window *window = new Window;
            s_window = window;
            s_self = window;
            // An unloaded window waits for its deletion; the next reference makes a new one at once.
            QObject::connect(window, &Form::Unloaded, window, [window] {
                if (s_window == window)
                    forget();
            });
            window->load();
        }
        return *s_window;
    }

    static bool exists() { return s_window != nullptr; }

protected:
    SingleForm() = default;
    ~SingleForm()
    {
        if (s_self == this)
            forget();
    }

private:
    Q_DISABLE_COPY_MOVE(SingleForm)

    static void forget()
    {
        s_window = nullptr;
        s_self = nullptr;
    }

    static inline Window *s_window = nullptr;
    // The same window, as this base: compared in the destructor, when the window is no longer one.
    static inline const SingleForm *s_self = nullptr;
};

} // namespace forms
