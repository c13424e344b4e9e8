// The language server protocol's base layer on a byte stream: messages framed by Content-Length headers.
#include "core/lsp/LspTransport.h"

#include <QByteArrayView>

#include <poll.h>
#include <unistd.h>

namespace LspTransport {

namespace {

Incoming broken(const QString &problem)
{
    Incoming incoming;
    incoming.kind = Incoming::Broken;
    incoming.problem = problem;
    return incoming;
}

// A decimal length with nothing else, or -1; more digits than any bound needs count as too long.
qsizetype parseLength(QByteArrayView text, bool &tooLong)
{
    tooLong = false;
    text = text.trimmed();
    if (text.isEmpty())
        return -1;
    qsizetype value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > MaxBody) {
            tooLong = true;
            value = MaxBody + 1;
        }
    }
    return value;
}

} // namespace

Incoming read(std::FILE *in)
{
    QByteArray header;
    qsizetype length = -1;
    bool started = false;
    for (;;) {
        // One header line, up to LF; CR LF is the protocol's line end, a bare LF is taken too.
        QByteArray line;
        for (;;) {
            const int c = std::getc(in);
            if (c == EOF) {
                if (!started)
                    return {};
                return broken(QStringLiteral("the input ended inside a message's header"));
            }
            started = true;
            if (c == '\n')
                break;
            line.append(static_cast<char>(c));
            if (header.size() + line.size() > MaxHeader)
                return broken(QStringLiteral("a message's header is longer than %1 bytes").arg(MaxHeader));
        }
        header += line;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            return broken(QStringLiteral("a header line without a colon"));
        if (line.first(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        bool tooLong = false;
        length = parseLength(QByteArrayView(line).sliced(colon + 1), tooLong);
        if (tooLong)
            return broken(QStringLiteral("a message is longer than %1 bytes").arg(MaxBody));
        if (length < 0)
            return broken(QStringLiteral("Content-Length is not a number"));
    }
    if (length < 0)
        return broken(QStringLiteral("a message without Content-Length"));
    Incoming incoming;
    incoming.kind = Incoming::Message;
    incoming.body.resize(length);
    if (length > 0 && std::fread(incoming.body.data(), 1, static_cast<size_t>(length), in) != size_t(length))
        return broken(QStringLiteral("the input ended inside a message's body"));
    return incoming;
}

bool write(std::FILE *out, const QByteArray &body)
{
    const QByteArray header = "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    return std::fwrite(header.constData(), 1, static_cast<size_t>(header.size()), out) == size_t(header.size()) &&
           std::fwrite(body.constData(), 1, static_cast<size_t>(body.size()), out) == size_t(body.size()) &&
           std::fflush(out) == 0;
}

void complain(const QString &line)
{
    static qsizetype written = 0;
    // At most what a pipe takes in one piece (PIPE_BUF): a write that fits the room poll reports never waits.
    QByteArray bytes = ("kestrava: " + line).toUtf8().left(PIPE_BUF - 1);
    bytes.append('\n');
    if (written + bytes.size() > MaxErrorBytes)
        return;
    pollfd error{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&error, 1, 0) != 1 || !(error.revents & POLLOUT))
        return;
    const ssize_t done = ::write(STDERR_FILENO, bytes.constData(), static_cast<size_t>(bytes.size()));
    written += done > 0 ? done : 0;
}

} // namespace LspTransport
