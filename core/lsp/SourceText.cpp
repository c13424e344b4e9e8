// An assembly source text as the language server keeps it: its lines, positions in the client's encoding, and
// the words that stand where a mnemonic can stand.
#include "core/lsp/SourceText.h"

namespace SourceText {

namespace {

// The units a code point takes in the encoding.
int unitsOf(char32_t code, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    case Encoding::Utf16:
        return code < 0x10000 ? 1 : 2;
    case Encoding::Utf32:
        break;
    }
    return 1;
}

// The code point at the offset and the UTF-16 units it takes; a lone surrogate counts as one character.
char32_t codeAt(QStringView line, qsizetype offset, int &length)
{
    const QChar c = line[offset];
    if (c.isHighSurrogate() && offset + 1 < line.size() && line[offset + 1].isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(c, line[offset + 1]);
    }
    length = 1;
    return c.unicode();
}

} // namespace

std::optional<qsizetype> offsetInLine(QStringView line, qint64 character, Encoding encoding)
{
    if (character < 0)
        return std::nullopt;
    qint64 units = 0;
    qsizetype offset = 0;
    while (units < character) {
        if (offset >= line.size())
            return std::nullopt;
        int length = 0;
        const char32_t code = codeAt(line, offset, length);
        units += unitsOf(code, encoding);
        offset += length;
    }
    if (units != character)
        return std::nullopt;
    return offset;
}

qint64 characterInLine(QStringView line, qsizetype offset, Encoding encoding)
{
    if (encoding == Encoding::Utf16)
        return offset;
    qint64 units = 0;
    for (qsizetype i = 0; i < offset && i < line.size();) {
        int length = 0;
        units += unitsOf(codeAt(line, i, length), encoding);
        i += length;
    }
    return units;
}

Document::Document(QString text) : m_text(std::move(text)) {}

void Document::findLines() const
{
    if (!m_lineStarts.empty())
        return;
    m_lineStarts.push_back(0);
    const qsizetype size = m_text.size();
    const QChar *data = m_text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        if (c == u'\n' || c == u'\r')
            m_lineStarts.push_back(i + 1);
    }
    m_lineStarts.push_back(size);
}

qsizetype Document::lineCount() const
{
    findLines();
    return static_cast<qsizetype>(m_lineStarts.size()) - 1;
}

QStringView Document::line(qsizetype number) const
{
    findLines();
    if (number < 0 || number >= lineCount())
        return {};
    const qsizetype start = m_lineStarts[static_cast<std::size_t>(number)];
    qsizetype end = m_lineStarts[static_cast<std::size_t>(number) + 1];
    if (end > start && m_text[end - 1] == u'\n')
        --end;
    if (end > start && m_text[end - 1] == u'\r')
        --end;
    return QStringView(m_text).sliced(start, end - start);
}

std::optional<qsizetype> Document::offsetOf(qint64 line, qint64 character, Encoding encoding) const
{
    // The position just after a last line that ends with a line break, where a client ends a range over it all.
    if (line == lineCount() && character == 0)
        return m_text.size();
    if (line < 0 || line >= lineCount())
        return std::nullopt;
    const std::optional<qsizetype> offset = offsetInLine(this->line(line), character, encoding);
    if (!offset)
        return std::nullopt;
    return m_lineStarts[static_cast<std::size_t>(line)] + *offset;
}

void Document::replace(qsizetype start, qsizetype end, QStringView replacement)
{
    m_text.replace(start, end - start, replacement.toString());
    m_lineStarts.clear();
}

} // namespace SourceText
