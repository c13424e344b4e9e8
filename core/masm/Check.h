// What the processor in force cannot execute as a MASM source writes it, found line by line and kept between edits.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Masm {

// One finding: a line the processor in force cannot execute as written.
struct Diagnostic
{
    // The line (from 0) and the part of it at fault, in UTF-16 code units of the line, end excluded.
    qsizetype line = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    // The rule's stable name, the same in every release ("segment-immediate").
    QString code;
    // What is wrong and what the 8086 allows instead, in Chinese.
    QString message;
};

// Where a caret stands among an instruction's operands.
struct OperandPlace
{
    // The instruction's mnemonic in upper case, as the instruction table keys it (MOV, REPNE's MOVS …).
    QString mnemonic;
    // The operand being typed, from 0.
    int operand = 0;
};

// The instruction whose operands the offset stands among, if the line holds one there.
std::optional<OperandPlace> operandAt(QStringView line, qsizetype offset);

// A program's lines and what they say, kept so that a check after an edit costs about the lines the edit touched,
// not the whole program. It keeps a few bytes a line and reads a line's text again when it must look at it again.
class Checker
{
public:
    // Keeps a copy of each line given to replaceLines.
    Checker();
    // Keeps no text: `lineAt(line)` gives a line's text (without its end; 0 <= line < lineCount()) as the program
    // stands after the edit. It is called only during replaceLines, and the view need only last until it is called
    // again. With it, the lines replaceLines is given must be the source's.
    explicit Checker(std::function<QStringView(qsizetype line)> lineAt);
    ~Checker();
    Checker(const Checker &) = delete;
    Checker &operator=(const Checker &) = delete;

    // The edit as lines: `removed` lines from `first` on give way to `inserted` (lines without their ends; a CR
    // left at the end is read as a blank). A new program is replaceLines(0, 0, all its lines). The views are read
    // during the call only; `first` and `removed` outside the program are clamped to it.
    void replaceLines(qsizetype first, qsizetype removed, const QList<QStringView> &inserted);
    // The same, the inserted lines read from the line source (lines first … first + inserted - 1 after the edit);
    // a Checker that keeps copies takes them as blanks.
    void replaceLines(qsizetype first, qsizetype removed, qsizetype inserted);
    qsizetype lineCount() const;

    // The findings for the program as it stands, in line order.
    const std::vector<Diagnostic> &diagnostics();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace Masm
