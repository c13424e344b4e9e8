// An open document's text as the language server keeps it: a gap buffer and its line starts, both updated around
// each edit, so that an edit costs the text it touches and the distance from the one before, not the whole text.
#include "core/lsp/TextDocument.h"

#include <algorithm>
#include <cstring>

namespace {

// The gap a new text gets, and the one made when an edit needs more: small against the text, so that a document
// costs about its text, yet enough that typing seldom moves the whole text.
qsizetype firstGap(qsizetype size)
{
    return 64 + size / 64;
}

qsizetype grownGap(qsizetype size, qsizetype needed)
{
    return needed + 256 + size / 16;
}

} // namespace

TextDocument::TextDocument(QString text) : m_buffer(std::move(text))
{
    const qsizetype size = m_buffer.size();
    m_buffer.resize(size + firstGap(size));
    m_gapStart = size;
    m_gapEnd = m_buffer.size();
    qsizetype lines = 1;
    for (qsizetype i = 1; i <= size; ++i)
        lines += startsLine(i) ? 1 : 0;
    m_front.reserve(static_cast<std::size_t>(lines));
    m_front.push_back(0);
    for (qsizetype i = 1; i <= size; ++i) {
        if (startsLine(i))
            m_front.push_back(static_cast<std::uint32_t>(i));
    }
}

QString TextDocument::text() const
{
    QString whole;
    whole.reserve(size());
    whole.append(QStringView(m_buffer).first(m_gapStart));
    whole.append(QStringView(m_buffer).sliced(m_gapEnd));
    return whole;
}

QChar TextDocument::at(qsizetype offset) const
{
    return m_buffer[offset < m_gapStart ? offset : offset + (m_gapEnd - m_gapStart)];
}

bool TextDocument::startsLine(qsizetype offset) const
{
    if (offset <= 0 || offset > size())
        return false;
    const QChar before = at(offset - 1);
    return before == u'\n' || (before == u'\r' && (offset == size() || at(offset) != u'\n'));
}

qsizetype TextDocument::lineStart(qsizetype number) const
{
    const auto index = static_cast<std::size_t>(number);
    if (index < m_front.size())
        return m_front[index];
    return backStart(m_back.size() - 1 - (index - m_front.size()));
}

QStringView TextDocument::line(qsizetype number) const
{
    if (number < 0 || number >= lineCount())
        return {};
    const qsizetype start = lineStart(number);
    qsizetype end = number + 1 < lineCount() ? lineStart(number + 1) : size();
    if (end > start && at(end - 1) == u'\n')
        --end;
    if (end > start && at(end - 1) == u'\r')
        --end;
    // The line is read in one piece: a gap inside it moves to its nearer end.
    if (m_gapStart > start && m_gapStart < end)
        moveGap(m_gapStart - start < end - m_gapStart ? start : end);
    const qsizetype physical = start < m_gapStart ? start : start + (m_gapEnd - m_gapStart);
    return QStringView(m_buffer).sliced(physical, end - start);
}

QList<QStringView> TextDocument::lines(qsizetype first, qsizetype count) const
{
    QList<QStringView> found;
    if (count <= 0)
        return found;
    // The gap leaves the lines as a whole first, so that no view moves under the next.
    const qsizetype start = lineStart(first);
    const qsizetype end = first + count < lineCount() ? lineStart(first + count) : size();
    if (m_gapStart > start && m_gapStart < end)
        moveGap(end);
    found.reserve(count);
    for (qsizetype number = first; number < first + count; ++number)
        found.append(line(number));
    return found;
}

qint64 TextDocument::character(qsizetype line, qsizetype offset, SourceText::Encoding encoding) const
{
    if (encoding == SourceText::Encoding::Utf16 || line < 0 || line >= lineCount())
        return offset;
    // Up to the offset and one unit more, which finishes a character the offset lies in, as characterInLine counts.
    const qsizetype start = lineStart(line);
    const qsizetype end = std::min(start + offset + 1, size());
    if (m_gapStart <= start || m_gapStart >= end)
        return SourceText::characterInLine(
            QStringView(m_buffer).sliced(start < m_gapStart ? start : start + (m_gapEnd - m_gapStart), end - start),
            offset, encoding);
    QString before = QStringView(m_buffer).sliced(start, m_gapStart - start).toString();
    before.append(QStringView(m_buffer).sliced(m_gapEnd, end - m_gapStart));
    return SourceText::characterInLine(before, offset, encoding);
}

std::optional<qsizetype> TextDocument::offsetOf(qint64 line, qint64 character, SourceText::Encoding encoding) const
{
    // The position just after a last line that ends with a line break, where a client ends a range over it all.
    if (line == lineCount() && character == 0)
        return size();
    if (line < 0 || line >= lineCount())
        return std::nullopt;
    const std::optional<qsizetype> offset = SourceText::offsetInLine(this->line(line), character, encoding);
    if (!offset)
        return std::nullopt;
    return lineStart(line) + *offset;
}

void TextDocument::moveGap(qsizetype offset) const
{
    QChar *data = m_buffer.data();
    if (offset < m_gapStart) {
        const qsizetype count = m_gapStart - offset;
        std::memmove(data + m_gapEnd - count, data + offset, static_cast<std::size_t>(count) * sizeof(QChar));
        m_gapStart -= count;
        m_gapEnd -= count;
    } else if (offset > m_gapStart) {
        const qsizetype count = offset - m_gapStart;
        std::memmove(data + m_gapStart, data + m_gapEnd, static_cast<std::size_t>(count) * sizeof(QChar));
        m_gapStart += count;
        m_gapEnd += count;
    }
}

void TextDocument::moveSplit(qsizetype offset) const
{
    const qsizetype total = size();
    while (m_front.size() > 1 && m_front.back() >= offset) {
        m_back.push_back(static_cast<std::uint32_t>(total - m_front.back()));
        m_front.pop_back();
    }
    while (!m_back.empty() && backStart(m_back.size() - 1) < offset) {
        m_front.push_back(static_cast<std::uint32_t>(backStart(m_back.size() - 1)));
        m_back.pop_back();
    }
}

TextDocument::LineEdit TextDocument::replace(qsizetype start, qsizetype end, QStringView replacement)
{
    // Whether a line starts at an offset depends on the characters just before and at it: the starts from `start`
    // to `end` are found again, those past `end` keep their distance from the text's end.
    moveSplit(start);
    LineEdit edit;
    edit.first = static_cast<qsizetype>(m_front.size()) - 1;
    while (!m_back.empty() && backStart(m_back.size() - 1) <= end) {
        m_back.pop_back();
        ++edit.removed;
    }

    moveGap(start);
    m_gapEnd += end - start;
    if (m_gapEnd - m_gapStart < replacement.size()) {
        const qsizetype gap = grownGap(size(), replacement.size());
        const qsizetype after = m_buffer.size() - m_gapEnd;
        QString grown(m_gapStart + gap + after, Qt::Uninitialized);
        std::memcpy(grown.data(), m_buffer.constData(), static_cast<std::size_t>(m_gapStart) * sizeof(QChar));
        std::memcpy(grown.data() + m_gapStart + gap, m_buffer.constData() + m_gapEnd,
                    static_cast<std::size_t>(after) * sizeof(QChar));
        m_buffer = std::move(grown);
        m_gapEnd = m_gapStart + gap;
    }
    if (!replacement.isEmpty())
        std::memcpy(m_buffer.data() + m_gapStart, replacement.data(),
                    static_cast<std::size_t>(replacement.size()) * sizeof(QChar));
    m_gapStart += replacement.size();

    for (qsizetype offset = std::max<qsizetype>(start, 1); offset <= start + replacement.size(); ++offset) {
        if (startsLine(offset)) {
            m_front.push_back(static_cast<std::uint32_t>(offset));
            ++edit.inserted;
        }
    }
    ++edit.removed;
    ++edit.inserted;
    return edit;
}

qsizetype TextDocument::bytes() const
{
    return static_cast<qsizetype>(sizeof(TextDocument)) + m_buffer.capacity() * qsizetype(sizeof(QChar)) +
           static_cast<qsizetype>((m_front.capacity() + m_back.capacity()) * sizeof(std::uint32_t));
}

qsizetype TextDocument::bytesFor(qsizetype size, qsizetype lines)
{
    return static_cast<qsizetype>(sizeof(TextDocument)) + (size + firstGap(size)) * qsizetype(sizeof(QChar)) +
           lines * qsizetype(sizeof(std::uint32_t));
}
