// An assembly source text as the language server keeps it: its lines, positions in the client's encoding, and
// the words that stand where a mnemonic can stand.
#include "core/lsp/SourceText.h"

#include <algorithm>

#include "core/table/InstructionTable.h"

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

enum class Kind { Word, Colon, Other };

struct Token
{
    Kind kind;
    qsizetype start;
    qsizetype end;
};

// Full-width punctuation (：；，) separates as its ordinary form does.
bool separates(QChar c)
{
    return c.isSpace() || QStringView(u",:;'\"[]()+-*/<>=!&|~^{}").contains(InstructionTable::narrowed(c));
}

// The line's tokens up to its comment; a quoted string is one Other token, open to the line's end if unclosed.
std::vector<Token> tokens(QStringView line)
{
    std::vector<Token> found;
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = InstructionTable::narrowed(line[i]);
        if (c == u';')
            break;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            qsizetype end = i + 1;
            while (end < line.size() && InstructionTable::narrowed(line[end]) != c)
                ++end;
            end = std::min(end + 1, line.size());
            found.push_back({Kind::Other, i, end});
            i = end;
            continue;
        }
        if (separates(c)) {
            found.push_back({c == u':' ? Kind::Colon : Kind::Other, i, i + 1});
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && !separates(line[end]))
            ++end;
        found.push_back({Kind::Word, i, end});
        i = end;
    }
    return found;
}

bool isPrefix(QStringView word)
{
    static const int rep = InstructionTable::entryFor(u"REP");
    static const int lock = InstructionTable::entryFor(u"LOCK");
    const int entry = InstructionTable::entryFor(InstructionTable::normalizedKey(word));
    return entry != 0 && (entry == rep || entry == lock);
}

// Whether a mnemonic can stand after the first `count` tokens: nothing, or a label and its colon, then prefixes.
bool mnemonicCanFollow(QStringView line, const std::vector<Token> &found, std::size_t count)
{
    std::size_t i = 0;
    if (count >= 2 && found[0].kind == Kind::Word && found[1].kind == Kind::Colon)
        i = 2;
    for (; i < count; ++i) {
        const Token &token = found[i];
        if (token.kind != Kind::Word || !isPrefix(line.sliced(token.start, token.end - token.start)))
            return false;
    }
    return true;
}

// The end of the code: where the comment starts, or the line's end.
qsizetype codeEnd(QStringView line, const std::vector<Token> &found)
{
    qsizetype end = found.empty() ? 0 : found.back().end;
    while (end < line.size() && InstructionTable::narrowed(line[end]) != u';')
        ++end;
    return end;
}

} // namespace

std::optional<qsizetype> offsetInLine(QStringView line, qint64 character, Encoding encoding)
{
    if (character < 0)
        return std::nullopt;
    if (encoding == Encoding::Utf16) {
        if (character >= line.size())
            return line.size();
        if (character > 0 && line[character].isLowSurrogate() && line[character - 1].isHighSurrogate())
            return std::nullopt;
        return character;
    }
    qint64 units = 0;
    qsizetype offset = 0;
    while (units < character && offset < line.size()) {
        int length = 0;
        const char32_t code = codeAt(line, offset, length);
        units += unitsOf(code, encoding);
        offset += length;
    }
    if (units > character)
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

std::optional<Word> wordInMnemonicPlace(QStringView line, qsizetype offset)
{
    const std::vector<Token> found = tokens(line);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Token &token = found[i];
        if (token.kind == Kind::Word && token.start <= offset && offset <= token.end) {
            if (!mnemonicCanFollow(line, found, i))
                return std::nullopt;
            return Word{token.start, token.end};
        }
    }
    return std::nullopt;
}

std::optional<Word> typedInMnemonicPlace(QStringView line, qsizetype offset)
{
    if (offset < 0 || offset > line.size())
        return std::nullopt;
    const std::vector<Token> found = tokens(line);
    if (offset > codeEnd(line, found))
        return std::nullopt;
    std::size_t before = 0;
    // Tokens that end at the offset are before it, but for the word being typed.
    while (before < found.size() &&
           (found[before].end < offset || (found[before].end == offset && found[before].kind != Kind::Word)))
        ++before;
    if (before < found.size() && found[before].start < offset) {
        // Inside a token: it must be a word, typed up to here.
        const Token &token = found[before];
        if (token.kind != Kind::Word || !mnemonicCanFollow(line, found, before))
            return std::nullopt;
        return Word{token.start, offset};
    }
    return mnemonicCanFollow(line, found, before) ? std::optional<Word>(Word{offset, offset}) : std::nullopt;
}

} // namespace SourceText
