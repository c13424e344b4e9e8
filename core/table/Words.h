// The words beside the mnemonics (registers, flags, MASM directives, DOS and BIOS calls) and their texts.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace Words {

// Where the program carries the texts: an embedded resource of the core.
inline constexpr const char *Texts = ":/words/words.txt";

enum class Kind {
    Register,
    Flag,
    Directive,
    Operator,
    Interrupt,   // a function of INT 21H, 10H or 16H, named "INT 21H 09H"
    Instruction, // an 8086 instruction outside the window's list
    Alias        // an explicit form that an instruction entry answers for (LODSB: LODS)
};

struct Word
{
    Kind kind = Kind::Register;
    // The names, as they are printed: the first is the word's own ("AX", "INT 21H 09H"), the rest answer too
    // ("AH", "AL").
    QStringList names;
    // The name-and-format text and the explanation, LF line ends, each ending in one; empty for an alias.
    QString format;
    QString explanation;
    // For an alias: the instruction table's key whose entry answers.
    QString target;
};

// The kind's Chinese name, as a text names it (寄存器, 伪指令 …).
QString kindName(Kind kind);

// Reads the texts' definition (the format is described in its first lines). Lines that cannot be read go to
// `errors`, one message each, where it is given.
std::vector<Word> parse(QStringView definition, QStringList *errors = nullptr);

// The words the program carries, read once; empty if the texts are missing.
const std::vector<Word> &all();

// The name a text names a word by, without regard to case, character width or the white space around it; an
// interrupt function in any of the spellings "INT 21H 09H", "int21h/09", "21h 9", "21H,09H", "INT 21H AH=09H"
// becomes "INT 21H 09H". Empty where the text cannot name a word.
QString normalizedName(QStringView text);

// The word the text names (see normalizedName), or null.
const Word *find(QStringView text);

// The functions of the interrupt that the text names ("int 21h", "21H", "ＩＮＴ　１０Ｈ"), in the order of the
// definition; none where it names no interrupt whose functions the texts describe.
std::vector<const Word *> functionsOf(QStringView text);

// The word's heading: the first line of its name-and-format text, trimmed (for an alias, its first name).
QString heading(const Word &word);

// The word's two texts as --print writes them: the name and format, then the explanation.
QString text(const Word &word);

// The first names of the words of a kind, in the order of the definition.
QStringList names(Kind kind);

} // namespace Words
