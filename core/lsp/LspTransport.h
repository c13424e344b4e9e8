// The language server protocol's base layer on a byte stream: messages framed by Content-Length headers.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace LspTransport {

// The largest message body taken, and the most header bytes before it.
inline constexpr qsizetype MaxBody = 4 * 1024 * 1024;
inline constexpr qsizetype MaxHeader = 8 * 1024;

struct Incoming
{
    enum Kind {
        Message, // body holds the message
        End,     // the stream ended between messages
        Broken   // problem says what was wrong; the stream cannot be read on
    } kind = End;
    QByteArray body;
    QString problem;
};

// Reads one message, blocking. The announced length is checked against MaxBody before anything is allocated.
Incoming read(std::FILE *in);

// Writes one message and flushes it; false when the stream does not take it.
bool write(std::FILE *out, const QByteArray &body);

// One line of the program's own on standard error ("kestrava: LINE"), if it takes it now: a client that never
// reads the server's standard error must not stall it once that pipe is full, so a line that does not fit at once
// is dropped, and so are lines past MaxErrorBytes in all.
void complain(const QString &line);
inline constexpr qsizetype MaxErrorBytes = 1024 * 1024;

} // namespace LspTransport
