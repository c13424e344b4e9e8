// The application object: where Qt calls into the program, a runtime error ends it with one sentence.
#include "forms/Application.h"

#include <cstdio>
#include <cstdlib>

namespace forms {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        end(error);
    }
}

void Application::end(const std::exception &error)
{
    report(error);
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

void Application::report(const std::exception &error)
{
    std::fprintf(stderr, "kestrava: %s\n", error.what());
}

} // namespace forms
