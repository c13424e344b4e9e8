// Texts fit for a terminal or a log line: arguments decoded from any bytes, and escaped where they could act.
#include "core/text/Escaping.h"

#include <QStringList>

#include <cstddef>

namespace Escaping {

QString decodeArgument(const char *argument)
{
    QString text;
    const auto *bytes = reinterpret_cast<const unsigned char *>(argument);
    const auto continuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    for (std::size_t i = 0; bytes[i] != 0;) {
        const unsigned char lead = bytes[i];
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        }
        bool valid = length > 0;
        for (int k = 1; valid && k < length; ++k) {
            valid = continuation(bytes[i + k]); // a NUL ends the sequence here too
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            text.append(QChar(char16_t(0xDC00 + lead)));
            ++i;
            continue;
        }
        text.append(QString::fromUcs4(&code, 1));
        i += static_cast<std::size_t>(length);
    }
    return text;
}

QByteArray argumentBytes(QStringView argument)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t unit = argument[i].unicode();
        if (unit >= 0xDC80 && unit <= 0xDCFF) {
            bytes.append(static_cast<char>(unit - 0xDC00));
            continue;
        }
        const qsizetype length = QChar::isHighSurrogate(unit) && i + 1 < argument.size() ? 2 : 1;
        bytes.append(argument.sliced(i, length).toUtf8());
        i += length - 1;
    }
    return bytes;
}

namespace {

// A text with every character that could act on a terminal escaped (see shown), cut after `limit` bytes of UTF-8
// with "…"; a tab kept where `tabs` says so.
QString escaped(QStringView text, int limit, bool tabs)
{
    QString kept;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        QString piece;
        if (code >= 0xDC80 && code <= 0xDCFF)
            piece = QStringLiteral("\\x%1").arg(static_cast<uint>(code - 0xDC00), 2, 16, QLatin1Char('0'));
        else if (code == '\\')
            piece = QStringLiteral("\\\\");
        else if (code == '\n')
            piece = QStringLiteral("\\n");
        else if (code == '\t')
            piece = tabs ? QStringLiteral("\t") : QStringLiteral("\\t");
        else if (code == '\r')
            piece = QStringLiteral("\\r");
        else if (code < 0x20 || code == 0x7F)
            piece = QStringLiteral("\\x%1").arg(static_cast<uint>(code), 2, 16, QLatin1Char('0'));
        else if (!QChar::isPrint(code))
            piece = QStringLiteral("\\u%1").arg(static_cast<uint>(code), code > 0xFFFF ? 6 : 4, 16, QLatin1Char('0'));
        else
            piece = QString::fromUcs4(&code, 1);
        const int pieceBytes = code < 0x80 ? static_cast<int>(piece.size()) : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + pieceBytes > limit) {
            kept += QStringLiteral("…");
            break;
        }
        kept += piece;
        bytes += pieceBytes;
    }
    return kept;
}

} // namespace

QString shown(QStringView argument, int limit)
{
    if (argument.isEmpty())
        return QStringLiteral("\"\"");
    return escaped(argument, limit, false);
}

QString shownMessage(QStringView message)
{
    QStringList lines;
    for (const QStringView line : message.split(u'\n'))
        lines.append(escaped(line, MaxMessageLine, true));
    return lines.join(u'\n');
}

} // namespace Escaping
