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

// The longest word the window takes from the command line or from another start.
inline constexpr int MaxWordLength = 16;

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

// An argument as the program received it: UTF-8, where each byte that belongs to no UTF-8 character is kept as a
// lone surrogate U+DC80 … U+DCFF, so that it can still be shown as the byte it was.
QString decodeArgument(const char *argument);

// An argument fit for a message line: control characters, invalid bytes and other invisible characters escaped
// (\n, \x1b, \u202e …), a backslash doubled, and cut after `limit` bytes of UTF-8 with "…".
QString shown(QStringView argument, int limit = 40);

// The longest line of a message shown, in bytes of UTF-8.
inline constexpr int MaxMessageLine = 400;

// A message of Qt's fit for the terminal (it may repeat an argument or DISPLAY whole): each line escaped as shown
// does, tabs kept, and cut after MaxMessageLine bytes.
QString shownMessage(QStringView message);

// Whether the window takes this word: 1 to 16 characters, each printable ASCII (no space) or its full-width form.
// White space around a word on the command line (U+3000 and line ends too) is no part of it, for the window as for
// --print and --find.
bool isWindowWord(QStringView word);

// The mnemonics, sorted as the list shows them, that start with the longest beginning of the normalized text that
// any mnemonic starts with; none when no mnemonic starts with the text's first character.
QStringList startingLike(QStringView text);

} // namespace CommandLine
