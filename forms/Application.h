// The application object: where Qt calls into the program, a runtime error ends it with one sentence.
#pragma once

#include <QApplication>

#include <exception>

namespace forms {

// An error that no handler catches ends the program, as the old runtime's did: Qt's event loop does not let
// an exception pass through it, so it is stopped at the handler's boundary, here.
class Application : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The error as the one line the program leaves on stderr: "kestrava: " and what went wrong.
    static void report(const std::exception &error);
};

} // namespace forms
