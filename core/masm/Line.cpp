// One MASM source line taken apart without the rest of the program: its tokens, label or name, prefixes, mnemonic
// or directive and operands, and where a mnemonic can stand in it.
#include "core/masm/Line.h"

#include <algorithm>
#include <array>

#include "core/masm/Rules.h"
#include "core/table/InstructionTable.h"

namespace Masm {

namespace {

// Full-width punctuation (：；，) separates as its ordinary form does.
bool separates(QChar c)
{
    return c.isSpace() || QStringView(u",:;'\"[]()+-*/<>=!&|~^{}").contains(InstructionTable::narrowed(c));
}

bool isRepOrLock(QStringView word)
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
    if (count >= 2 && found[0].kind == TokenKind::Word && found[1].kind == TokenKind::Colon)
        i = 2;
    for (; i < count; ++i) {
        const Token &token = found[i];
        if (token.kind != TokenKind::Word || !isRepOrLock(line.sliced(token.start, token.end - token.start)))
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

bool isSegmentRegister(QStringView upper)
{
    return upper == u"ES" || upper == u"CS" || upper == u"SS" || upper == u"DS" || upper == u"FS" || upper == u"GS";
}

// Words after which the word before is a name, whatever it is spelled like.
constexpr std::array NameDirectives = {
    u"DB",     u"DW",    u"DD",      u"DF",      u"DP",     u"DQ",    u"DT",      u"BYTE",    u"SBYTE",
    u"WORD",   u"SWORD", u"DWORD",   u"SDWORD",  u"FWORD",  u"QWORD", u"TBYTE",   u"EQU",     u"=",
    u"LABEL",  u"PROC",  u"ENDP",    u"SEGMENT", u"ENDS",   u"MACRO", u"STRUC",   u"STRUCT",  u"UNION",
    u"RECORD", u"GROUP", u"TEXTEQU", u"CATSTR",  u"SUBSTR", u"INSTR", u"SIZESTR", u"TYPEDEF",
};

// Directives the model knows by their head word (besides the name directives above).
constexpr std::array HeadDirectives = {
    u"ASSUME",     u"END",       u"ENDM",       u"EXITM",     u"LOCAL",      u"PURGE",   u"ORG",        u"EVEN",
    u"ALIGN",      u"PUBLIC",    u"EXTRN",      u"EXTERN",    u"EXTERNDEF",  u"INCLUDE", u"INCLUDELIB", u"NAME",
    u"TITLE",      u"SUBTTL",    u"PAGE",       u"COMMENT",   u"IF",         u"IFE",     u"IFDEF",      u"IFNDEF",
    u"IFB",        u"IFNB",      u"IFIDN",      u"IFIDNI",    u"IFDIF",      u"IFDIFI",  u"IF1",        u"IF2",
    u"ELSE",       u"ELSEIF",    u"ELSEIFE",    u"ELSEIFDEF", u"ELSEIFNDEF", u"ELSEIFB", u"ELSEIFNB",   u"ELSEIFIDN",
    u"ELSEIFIDNI", u"ELSEIFDIF", u"ELSEIFDIFI", u"ENDIF",     u"REPT",       u"REPEAT",  u"IRP",        u"IRPC",
    u"FOR",        u"FORC",      u"WHILE",      u"OPTION",    u"RADIX",      u"%OUT",    u"ECHO",       u"DB",
    u"DW",         u"DD",        u"DQ",         u"DT",        u"DF",         u"LABEL",   u"PROTO",      u"INVOKE",
    u"USES",       u"ERR",       u".ERR",
};

} // namespace

std::vector<Token> tokenize(QStringView line)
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
            // MASM writes a quote inside a string as two.
            while (end < line.size()) {
                if (InstructionTable::narrowed(line[end]) == c) {
                    if (end + 1 < line.size() && InstructionTable::narrowed(line[end + 1]) == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            end = std::min(end + 1, line.size());
            found.push_back({TokenKind::String, qint32(i), qint32(end)});
            i = end;
            continue;
        }
        if (separates(c)) {
            found.push_back({c == u':' ? TokenKind::Colon : TokenKind::Other, qint32(i), qint32(i + 1)});
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && !separates(line[end]))
            ++end;
        found.push_back({TokenKind::Word, qint32(i), qint32(end)});
        i = end;
    }
    return found;
}

std::optional<Word> wordInMnemonicPlace(QStringView line, qsizetype offset)
{
    const std::vector<Token> found = tokenize(line);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Token &token = found[i];
        if (token.kind == TokenKind::Word && token.start <= offset && offset <= token.end) {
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
    const std::vector<Token> found = tokenize(line);
    if (offset > codeEnd(line, found))
        return std::nullopt;
    std::size_t before = 0;
    // Tokens that end at the offset are before it, but for the word being typed.
    while (before < found.size() &&
           (found[before].end < offset || (found[before].end == offset && found[before].kind != TokenKind::Word)))
        ++before;
    if (before < found.size() && found[before].start < offset) {
        // Inside a token: it must be a word, typed up to here.
        const Token &token = found[before];
        if (token.kind != TokenKind::Word || !mnemonicCanFollow(line, found, before))
            return std::nullopt;
        return Word{token.start, offset};
    }
    return mnemonicCanFollow(line, found, before) ? std::optional<Word>(Word{offset, offset}) : std::nullopt;
}

QStringView Statement::text(int token) const
{
    const Token &t = tokens[std::size_t(token)];
    return QStringView(code).sliced(t.start, t.end - t.start);
}

bool definesName(QStringView upperWord)
{
    return std::find(NameDirectives.begin(), NameDirectives.end(), upperWord) != NameDirectives.end();
}

bool isDirective(QStringView upperWord)
{
    if (upperWord.startsWith(u'.'))
        return true; // .8086, .386P, .MODEL, .CODE, .DATA, .STACK, .RADIX …
    return definesName(upperWord) ||
           std::find(HeadDirectives.begin(), HeadDirectives.end(), upperWord) != HeadDirectives.end();
}

Statement parseLine(QStringView line)
{
    Statement s;
    s.tokens = tokenize(line);
    if (s.tokens.empty())
        return s;
    const qsizetype end = s.tokens.back().end;
    s.code.resize(end);
    for (qsizetype i = 0; i < end; ++i) {
        // Full-width letters are read for the look-ups, but MASM takes none: such a line is left alone.
        if (line[i].unicode() >= 0x80)
            s.foreign = true;
        s.code[i] = InstructionTable::narrowed(line[i]).toUpper();
    }
    const auto &t = s.tokens;
    const int count = int(t.size());
    auto isWord = [&](int i) { return i < count && t[std::size_t(i)].kind == TokenKind::Word; };
    auto isColon = [&](int i) { return i < count && t[std::size_t(i)].kind == TokenKind::Colon; };
    auto isEquals = [&](int i) { return i < count && s.text(i) == u"="; };

    int i = 0;
    // A name before a directive that defines one, whatever it is spelled like (but INC BYTE PTR … is INC); or a
    // label and its colon (or two).
    const bool typeThenPtr = isWord(2) && s.text(2) == u"PTR";
    if (isWord(0) && ((isWord(1) && definesName(s.text(1)) && !typeThenPtr) || isEquals(1))) {
        s.name = 0;
        i = 1;
    } else if (isWord(0) && isColon(1) && !isSegmentRegister(s.text(0))) {
        s.name = 0;
        s.nameHasColon = true;
        i = isColon(2) ? 3 : 2;
    }
    // Prefixes.
    while (isWord(i)) {
        const QStringView word = s.text(i);
        if (isSegmentRegister(word) && isColon(i + 1)) {
            s.prefixes.push_back(i);
            i += 2;
        } else if (s.name < 0 || s.nameHasColon ? isRepOrLock(word) : false) {
            s.prefixes.push_back(i);
            ++i;
        } else {
            break;
        }
    }
    if (i >= count) {
        // A label alone, or a prefix alone.
        s.kind = s.prefixes.empty() ? LineKind::Directive : LineKind::Instruction;
        return s;
    }
    if (isEquals(i)) {
        s.head = i;
        s.kind = LineKind::Directive;
    } else if (isWord(i)) {
        s.head = i;
        const QStringView word = s.text(i);
        if (s.name >= 0 && !s.nameHasColon)
            s.kind = LineKind::Directive;
        else if (instructionInfo(word))
            s.kind = LineKind::Instruction;
        else if (isDirective(word))
            s.kind = LineKind::Directive;
        else
            s.kind = LineKind::Other;
    } else {
        s.kind = LineKind::Other;
        return s;
    }
    // The operands, split at commas outside brackets, parentheses and angle brackets.
    int first = s.head + 1;
    int depth = 0;
    for (int k = first; k < count; ++k) {
        if (t[std::size_t(k)].kind != TokenKind::Other)
            continue;
        const QChar c = s.code[t[std::size_t(k)].start];
        if (c == u'[' || c == u'(' || c == u'<')
            ++depth;
        else if (c == u']' || c == u')' || c == u'>')
            depth = std::max(0, depth - 1);
        else if (c == u',' && depth == 0) {
            s.operands.push_back({first, k});
            first = k + 1;
        }
    }
    if (first < count || !s.operands.empty())
        s.operands.push_back({first, count});
    return s;
}

} // namespace Masm
