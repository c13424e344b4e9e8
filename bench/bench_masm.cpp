// The MASM checker's cost of one edit: a one-character change and the findings after it, in a 50-line and a
// 5,000-line program (the larger must cost about what the smaller does), and the model's memory per line, with the
// lines kept in the checker and read from a line source.
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

#include "core/masm/Check.h"

namespace {

// A student's program repeated: data, labels, short jumps over instructions, prefixes, comments in Chinese.
QStringList program(int lines)
{
    static const char *const pattern[] = {
        "DATA SEGMENT",
        "MSG%1   DB 'Hello, world',0DH,0AH,'$'   ; 问候",
        "BUF%1   DB 20 DUP(?)",
        "CNT%1   DW 0",
        "DATA ENDS",
        "CODE SEGMENT",
        "        ASSUME CS:CODE,DS:DATA",
        "P%1     PROC NEAR",
        "        MOV AX,DATA",
        "        MOV DS,AX",
        "        LEA SI,BUF%1",
        "        MOV CX,20",
        "L%1:    MOV AL,[SI]          ; 取一个字节",
        "        CMP AL,'a'",
        "        JB N%1",
        "        AND AL,0DFH",
        "        MOV [SI],AL",
        "N%1:    INC SI",
        "        INC CNT%1",
        "        LOOP L%1",
        "        REP MOVSB",
        "        MOV AX,[BX+SI+2]",
        "        MOV AH,9",
        "        LEA DX,MSG%1",
        "        INT 21H",
        "        RET",
        "P%1     ENDP",
        "CODE ENDS",
    };
    constexpr int size = int(std::size(pattern));
    QStringList text;
    for (int k = 0; k < lines; ++k) {
        const QString line = QString::fromUtf8(pattern[k % size]);
        text << (line.contains(u"%1") ? line.arg(k / size) : line);
    }
    return text;
}

// bench_lsp's source: a jump to a label on every sixth line, a variable on every sixth, both names defined again
// and again.
QStringList serverProgram(int lines)
{
    static const char *const pattern[] = {
        "again: loop again ; 循环",   "        mov ax, [bx+si+2]   ; 取数",
        "        rep movsb",          "msg     db 'Hello, 世界', 0dh, 0ah, '$'",
        "        lock xchg ax, [di]", "        int 21h",
    };
    QStringList text;
    for (int k = 0; k < lines; ++k)
        text << QString::fromUtf8(pattern[k % std::size(pattern)]);
    return text;
}

QList<QStringView> views(const QStringList &lines)
{
    QList<QStringView> all;
    for (const QString &line : lines)
        all.append(line);
    return all;
}

// A checker of the program: keeping copies of its lines (lineSource 0), or reading them from the text (1), as the
// language server does.
std::unique_ptr<Masm::Checker> checkerOf(const QStringList &text, bool lineSource)
{
    if (!lineSource) {
        auto checker = std::make_unique<Masm::Checker>();
        checker->replaceLines(0, 0, views(text));
        return checker;
    }
    auto checker = std::make_unique<Masm::Checker>([&text](qsizetype line) { return QStringView(text.at(line)); });
    checker->replaceLines(0, 0, text.size());
    return checker;
}

// One line edited in place and taken back, each followed by the findings.
void editInPlace(benchmark::State &state, qsizetype line, const QString &before, const QString &after)
{
    QStringList text = program(int(state.range(0)));
    const bool lineSource = state.range(1) != 0;
    const auto checker = checkerOf(text, lineSource);
    const QString edits[] = {after, before};
    std::size_t findings = 0;
    int turn = 0;
    for (auto _ : state) {
        text[line] = edits[turn];
        if (lineSource)
            checker->replaceLines(line, 1, 1);
        else
            checker->replaceLines(line, 1, {QStringView(edits[turn])});
        findings += checker->diagnostics().size();
        turn ^= 1;
    }
    benchmark::DoNotOptimize(findings);
}

// One character typed into an instruction in the middle of the program and taken back.
void instructionEdit(benchmark::State &state)
{
    // The edited line stands inside a LOOP's span, so the jump is looked at again.
    const qsizetype middle = state.range(0) / 2 / 28 * 28 + 15;
    editInPlace(state, middle, QStringLiteral("        AND AL,0DFH"), QStringLiteral("        AND AL,0DEH"));
}
BENCHMARK(instructionEdit)->ArgsProduct({{50, 5000}, {0, 1}});

// A change to what a name is: the lines that may name it are checked again (not budgeted).
void definitionEdit(benchmark::State &state)
{
    editInPlace(state, 2, QStringLiteral("BUF0   DB 20 DUP(?)"), QStringLiteral("BUF0   DW 20 DUP(?)"));
}
BENCHMARK(definitionEdit)->ArgsProduct({{50, 5000}, {0, 1}});

// The model's heap per line and per character of the program's text (the text itself not counted where the checker
// reads it from a line source), for the student's program (0) and bench_lsp's source (1).
void memory(benchmark::State &state)
{
    const QStringList text = state.range(2) ? serverProgram(int(state.range(0))) : program(int(state.range(0)));
    qsizetype characters = 0;
    for (const QString &line : text)
        characters += line.size() + 1;
    double bytes = 0;
    for (auto _ : state) {
        const std::size_t start = mallinfo2().uordblks;
        const auto checker = checkerOf(text, state.range(1) != 0);
        bytes = double(mallinfo2().uordblks - start);
        benchmark::DoNotOptimize(checker->diagnostics().size());
    }
    state.counters["bytes_per_line"] = bytes / double(text.size());
    state.counters["bytes_per_character"] = bytes / double(characters);
}
BENCHMARK(memory)->ArgsProduct({{5000}, {0, 1}, {0, 1}})->Iterations(3);

} // namespace

BENCHMARK_MAIN();
