// The program's standard streams: descriptors 0, 1 and 2 held open, and writes whose failure is reported.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace StandardStreams {

// Opens /dev/null onto each of the descriptors 0, 1 and 2 that is closed, so that no file or socket the program
// opens later becomes one of them; a standard output closed at start still counts as closed for writeOut. Call it
// first in main, before anything can open a file.
void holdOpen();

// Writes all of bytes to standard output and flushes it. A failure (a full disk, an output closed at start) is
// named in one line on standard error; a reader that has gone away (a closed pipe) ends the output quietly.
// Returns whether everything was written. After a failure nothing more is written.
bool writeOut(QByteArrayView bytes);

// Writes to standard error as far as it goes: there is nowhere left to report its failure.
void writeError(QByteArrayView bytes);
// One line of the program's own on standard error: "kestrava: LINE".
void say(const QString &line);

// Closes standard output at the end of the program, reporting a failure as writeOut does. Returns whether all that
// was written reached it.
bool closeOut();

} // namespace StandardStreams
