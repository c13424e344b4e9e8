// The command line: look-ups answered in the terminal, and the mnemonic the window opens on.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace CommandLine {

// Exit statuses of the terminal look-ups.
inline constexpr int Found = 0;
inline constexpr int NotFound = 1;
inline constexpr int UsageError = 2;
// The answer could not be written (a full disk, a closed output); one line on stderr says why.
inline constexpr int Failed = 1;

struct Request
{
    // Answered in the terminal, with no display: --print, --find, --list, --help, --version and every mistake.
    bool inTerminal = false;
    // For the window: the word to type into its search box, without the white space around it; empty for none.
    QString word;
    // The values of Qt's own -display and -platform options, null where none is given: the display the window
    // opens on, before the environment's DISPLAY and QT_QPA_PLATFORM.
    QString display;
    QString platform;
};

// Decides from the arguments alone, before any application object exists.
Request read(int argc, char *argv[]);

// Answers a terminal request with a QCoreApplication: no GUI platform is loaded. Returns the exit status, Failed when
// standard output could not take the answer (call StandardStreams::holdOpen first).
int runInTerminal(int argc, char *argv[]);

// The mnemonics, sorted as the list shows them, that start with the longest beginning of the normalized text that
// any mnemonic starts with; none when no mnemonic starts with the text's first character.
QStringList startingLike(QStringView text);

} // namespace CommandLine
