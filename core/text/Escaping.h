// Texts fit for a terminal or a log line: arguments decoded from any bytes, and escaped where they could act.
// Used by the terminal look-ups, the language server, the hand-over and the window; depends on nothing else here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace Escaping {

// An argument as the program received it: UTF-8, where each byte that belongs to no UTF-8 character is kept as a
// lone surrogate U+DC80 … U+DCFF, so that it can still be shown as the byte it was.
QString decodeArgument(const char *argument);
// The bytes an argument was decoded from: the inverse of decodeArgument, for a file name to open.
QByteArray argumentBytes(QStringView argument);

// An argument fit for a message line: control characters, invalid bytes and other invisible characters escaped
// (\n, \x1b, \u202e …), a backslash doubled, and cut after `limit` bytes of UTF-8 with "…".
QString shown(QStringView argument, int limit = 40);

// The longest line of a message shown, in bytes of UTF-8.
inline constexpr int MaxMessageLine = 400;

// A message of Qt's fit for the terminal (it may repeat an argument or DISPLAY whole): each line escaped as shown
// does, tabs kept, and cut after MaxMessageLine bytes.
QString shownMessage(QStringView message);

} // namespace Escaping
