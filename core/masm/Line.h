// One MASM source line taken apart without the rest of the program: its tokens, label or name, prefixes, mnemonic
// or directive and operands, and where a mnemonic can stand in it.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace Masm {

enum class TokenKind : quint8 { Word, Colon, String, Other };

// A token of the code before the comment; offsets in UTF-16 code units of the line, end excluded.
struct Token
{
    TokenKind kind;
    qint32 start;
    qint32 end;
};

// The line's tokens up to its comment. Full-width punctuation (：；，) separates as its ordinary form does; a quoted
// string is one String token, open to the line's end if unclosed; a word is a run of anything else.
std::vector<Token> tokenize(QStringView line);

struct Word
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// The word around the offset (its end included) if it stands where a mnemonic can: first on the line, after a label
// and its colon, or after the prefixes REP… and LOCK. Nothing inside a comment or a quoted string. The word need
// not be a mnemonic.
std::optional<Word> wordInMnemonicPlace(QStringView line, qsizetype offset);

// The part of a word typed so far, from its start to the offset (empty between words), if a mnemonic can stand
// there.
std::optional<Word> typedInMnemonicPlace(QStringView line, qsizetype offset);

// What the line's head word is, read without the rest of the program.
enum class LineKind : quint8 {
    Empty,       // nothing but blanks or a comment
    Instruction, // a mnemonic of some processor (8086 or later), possibly with prefixes and a label
    Directive,   // a directive or data definition the model reads (DB, EQU, PROC, .386, MACRO, IF …)
    Other,       // a word the model does not know here: a macro's use, another assembler's directive, a typo
};

// A MASM line as the model reads it: the code in upper case (narrowed), its tokens, and the parts found. Token
// indices are into `tokens`; -1 for none.
struct Statement
{
    LineKind kind = LineKind::Empty;
    // The code before the comment, upper case, full-width characters narrowed; the offsets are the line's.
    QString code;
    std::vector<Token> tokens;
    // A label before a colon, or the name before a directive that defines one (X DB …, P PROC, N EQU …).
    int name = -1;
    bool nameHasColon = false;
    // Prefixes: REP/REPE/REPZ/REPNE/REPNZ, LOCK and segment overrides (ES: as a word and its colon).
    std::vector<int> prefixes;
    // The mnemonic or directive word.
    int head = -1;
    // Each operand as a half-open range of token indices, split at the commas outside brackets.
    struct Range
    {
        int first;
        int last;
    };
    std::vector<Range> operands;
    // Whether the code holds a character the model does not read (full-width letters, other scripts).
    bool foreign = false;

    QStringView text(int token) const;
    QStringView headText() const { return head < 0 ? QStringView() : text(head); }
    QStringView nameText() const { return name < 0 ? QStringView() : text(name); }
};

// Reads one line; the kind of the head word is decided by the instruction and directive tables, not by the program
// (a macro's name comes out as Other).
Statement parseLine(QStringView line);

// Whether a word is one a MASM line puts after a name it defines (DB, EQU, PROC, SEGMENT, MACRO, LABEL …): before
// it, a word spelled like a mnemonic is a name.
bool definesName(QStringView upperWord);

// Whether a word is a directive the model knows (upper case).
bool isDirective(QStringView upperWord);

} // namespace Masm
