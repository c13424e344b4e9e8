// The application object: where Qt calls into the program, a runtime error ends it with one sentence.
#pragma once

#include <QApplication>

#include <exception>

namespace forms {

// An error that no handler catches ends the program, as the old runtime's did. The windows' handlers stop it
// at the slot (forms/Handler.h); an event handler of a control stops it here, where Qt delivers the event.
class Application : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The error as the one line the program leaves on stderr: "kestrava: " and what went wrong.
    static void report(const std::exception &error);
    // Reports the error and ends the program at once with status 1: nothing of it may run after the error, no
    // other handler, no destructor, no second event.
    [[noreturn]] static void end(const std::exception &error);
};

} // namespace forms
