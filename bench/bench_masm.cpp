// The MASM checker's cost of one edit: a one-character change and the findings after it, in a 50-line and a
// 5,000-line program (the larger must cost about what the smaller does), and the model's memory per character.
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <malloc.h>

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

QList<QStringView> views(const QStringList &lines)
{
    QList<QStringView> all;
    for (const QString &line : lines)
        all.append(line);
    return all;
}

// One character typed into a line in the middle of the program and taken back, each followed by the findings.
void oneCharacter(benchmark::State &state, const QString &before, const QString &after)
{
    const QStringList text = program(int(state.range(0)));
    Masm::Checker checker;
    checker.replaceLines(0, 0, views(text));
    // The edited line stands inside a LOOP's span, so the jump is looked at again.
    const qsizetype middle = text.size() / 2 / 28 * 28 + 15;
    const QList<QStringView> edits[] = {{QStringView(after)}, {QStringView(before)}};
    std::size_t findings = 0;
    int turn = 0;
    for (auto _ : state) {
        checker.replaceLines(middle, 1, edits[turn]);
        findings += checker.diagnostics().size();
        turn ^= 1;
    }
    benchmark::DoNotOptimize(findings);
}

void instructionEdit(benchmark::State &state)
{
    oneCharacter(state, QStringLiteral("        AND AL,0DFH"), QStringLiteral("        AND AL,0DEH"));
}
BENCHMARK(instructionEdit)->Arg(50)->Arg(5000);

// A change to what a name is: the lines that may name it are checked again (not budgeted).
void definitionEdit(benchmark::State &state)
{
    const QStringList text = program(int(state.range(0)));
    Masm::Checker checker;
    checker.replaceLines(0, 0, views(text));
    const QString before = QString::fromUtf8("BUF0   DB 20 DUP(?)");
    const QString after = QString::fromUtf8("BUF0   DW 20 DUP(?)");
    const QList<QStringView> edits[] = {{QStringView(after)}, {QStringView(before)}};
    int turn = 0;
    for (auto _ : state) {
        checker.replaceLines(2, 1, edits[turn]);
        benchmark::DoNotOptimize(checker.diagnostics().size());
        turn ^= 1;
    }
}
BENCHMARK(definitionEdit)->Arg(50)->Arg(5000);

// The model's heap per character of the program's text.
void memoryPerCharacter(benchmark::State &state)
{
    const QStringList text = program(int(state.range(0)));
    qsizetype characters = 0;
    for (const QString &line : text)
        characters += line.size() + 1;
    double perCharacter = 0;
    for (auto _ : state) {
        const std::size_t start = mallinfo2().uordblks;
        auto checker = std::make_unique<Masm::Checker>();
        checker->replaceLines(0, 0, views(text));
        perCharacter = double(mallinfo2().uordblks - start) / double(characters);
        benchmark::DoNotOptimize(checker->diagnostics().size());
    }
    state.counters["bytes_per_character"] = perCharacter;
}
BENCHMARK(memoryPerCharacter)->Arg(5000)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
