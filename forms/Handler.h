// The slot boundary: a window's handler connected so that an error it raises ends the program there, not in Qt.
#pragma once

#include "forms/Application.h"

#include <exception>
#include <utility>

namespace forms {

// Qt leaves a throw out of a slot undefined: the error is caught where the handler is called, reported in one
// line and the program ends with status 1, as the runtime ended on an error no handler caught.
template <typename Receiver, typename... Args> auto handler(Receiver *receiver, void (Receiver::*routine)(Args...))
{
    return [receiver, routine](Args... args) {
        try {
            (receiver->*routine)(args...);
        } catch (const std::exception &error) {
            Application::end(error);
        }
    };
}

// The same boundary around a handler without arguments written in place.
template <typename Routine> auto handler(Routine routine)
{
    return [routine = std::move(routine)]() {
        try {
            routine();
        } catch (const std::exception &error) {
            Application::end(error);
        }
    };
}

} // namespace forms
