// MASM source files checked from the command line: read, decoded, checked, and each finding printed on one line.
#include "core/cli/SourceCheck.h"

#include <QList>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/lsp/SourceText.h"
#include "core/lsp/TextDocument.h"
#include "core/masm/Check.h"
#include "core/text/Escaping.h"
#include "core/text/StandardStreams.h"

namespace SourceCheck {

namespace {

// A file name in a finding: whole, so that an editor finds the file, but with nothing in it that could act on the
// terminal.
constexpr int MaxNameBytes = 4096;

// The file's bytes, or why they could not be read.
struct ReadFile
{
    QByteArray bytes;
    QString error;
};

ReadFile readFile(const QString &name)
{
    ReadFile file;
    const int descriptor = ::open(Escaping::argumentBytes(name).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        file.error = QString::fromLocal8Bit(std::strerror(errno));
        return file;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            file.error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (count == 0)
            break;
        if (file.bytes.size() + count > MaxSourceBytes) {
            file.error = QStringLiteral("larger than %1 MiB").arg(MaxSourceBytes / (1024 * 1024));
            break;
        }
        file.bytes.append(buffer, count);
    }
    ::close(descriptor);
    return file;
}

QString findings(const QString &name, const QString &text)
{
    const TextDocument document(text);
    // The checker keeps no copy: it reads each line from the document, one view at a time.
    Masm::Checker checker([&document](qsizetype line) { return document.line(line); });
    checker.replaceLines(0, 0, document.lineCount());
    const QString shownName = Escaping::shown(name, MaxNameBytes);
    QString out;
    for (const Masm::Diagnostic &diagnostic : checker.diagnostics()) {
        const QStringView line = document.line(diagnostic.line);
        const qint64 column = SourceText::characterInLine(line, std::clamp<qsizetype>(diagnostic.start, 0, line.size()),
                                                          SourceText::Encoding::Utf32) +
                              1;
        out += QStringLiteral("%1:%2:%3: 错误: %4 [%5]\n")
                   .arg(shownName)
                   .arg(diagnostic.line + 1)
                   .arg(column)
                   .arg(Escaping::shown(diagnostic.message, Escaping::MaxMessageLine),
                        Escaping::shown(diagnostic.code, Escaping::MaxMessageLine));
    }
    return out;
}

} // namespace

std::optional<QString> decoded(const QByteArray &bytes)
{
    // Stateless: a character cut off at the end is an error, not a wait for more.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Qt's own converters know no GBK; the named ones come from ICU, which Debian's Qt is built with.
    QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
    if (!gb18030.isValid())
        return std::nullopt;
    text = gb18030.decode(bytes);
    if (gb18030.hasError())
        return std::nullopt;
    return text;
}

int checkFiles(const QStringList &names)
{
    int status = Clean;
    for (const QString &name : names) {
        const ReadFile file = readFile(name);
        if (!file.error.isEmpty()) {
            StandardStreams::say(QStringLiteral("cannot read %1: %2").arg(Escaping::shown(name), file.error));
            status = Unreadable;
            continue;
        }
        const std::optional<QString> text = decoded(file.bytes);
        if (!text) {
            StandardStreams::say(QStringLiteral("cannot read %1: neither UTF-8 nor GBK").arg(Escaping::shown(name)));
            status = Unreadable;
            continue;
        }
        const QString found = findings(name, *text);
        if (found.isEmpty())
            continue;
        status = std::max(status, Findings);
        if (!StandardStreams::writeOut(found.toUtf8()))
            return std::max(status, Findings);
    }
    return status;
}

} // namespace SourceCheck
