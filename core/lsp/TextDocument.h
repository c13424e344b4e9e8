// An open document's text as the language server keeps it: a gap buffer and its line starts, both updated around
// each edit, so that an edit costs the text it touches and the distance from the one before, not the whole text.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/lsp/SourceText.h"

class TextDocument
{
public:
    explicit TextDocument(QString text);

    qsizetype size() const { return m_buffer.size() - (m_gapEnd - m_gapStart); }
    // The whole text, made afresh.
    QString text() const;
    // Lines end at LF, CR LF or CR; a text that ends with a line break has an empty last line.
    qsizetype lineCount() const { return static_cast<qsizetype>(m_front.size() + m_back.size()); }
    // The line without its end; empty past the last line. Valid until the next call that changes or views the text.
    QStringView line(qsizetype number) const;
    qsizetype lineStart(qsizetype number) const;
    // Lines from `first` on, each in one piece: an edit's lines as the checker takes them.
    QList<QStringView> lines(qsizetype first, qsizetype count) const;
    // The position's character for an offset along a line, counted without moving the text.
    qint64 character(qsizetype line, qsizetype offset, SourceText::Encoding encoding) const;
    // The offset in the text of a position, or none when it lies outside the text. A character past the line's end
    // means the line's end, as the protocol has it.
    std::optional<qsizetype> offsetOf(qint64 line, qint64 character, SourceText::Encoding encoding) const;

    // What an edit did to the lines: `removed` lines from `first` on gave way to `inserted` ones.
    struct LineEdit
    {
        qsizetype first = 0;
        qsizetype removed = 0;
        qsizetype inserted = 0;
    };
    // Replaces the text between two offsets.
    LineEdit replace(qsizetype start, qsizetype end, QStringView replacement);

    // The bytes the document holds: its buffer with the gap, and its line index.
    qsizetype bytes() const;
    // What a text of the given size and lines costs when it is first kept.
    static qsizetype bytesFor(qsizetype size, qsizetype lines);

private:
    QChar at(qsizetype offset) const;
    bool startsLine(qsizetype offset) const;
    void moveGap(qsizetype offset) const;
    void moveSplit(qsizetype offset) const;
    qsizetype backStart(std::size_t index) const { return size() - static_cast<qsizetype>(m_back[index]); }

    // The text with a gap at [m_gapStart, m_gapEnd); moved by reads that need a line in one piece.
    mutable QString m_buffer;
    mutable qsizetype m_gapStart = 0;
    mutable qsizetype m_gapEnd = 0;
    // Line starts before the split, as offsets, in order; and those after it as distances from the text's end, the
    // last line first, so that an edit before them changes none. Line 0 starts at 0 and is always in front.
    mutable std::vector<std::uint32_t> m_front;
    mutable std::vector<std::uint32_t> m_back;
};
