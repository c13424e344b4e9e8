// The checker's verdicts on a generated table of 8086 instruction lines against nasm's on the same lines.
//
// Every mnemonic of the list is crossed with the operand kinds (registers, segment registers, immediates, memory with
// and without a size, typed variables, bad base/index pairs, labels), written once in MASM syntax for the checker and
// once in nasm syntax beside it. A MASM line must draw a diagnostic exactly when nasm, at the processor in force,
// rejects the nasm line; the places where the checker is deliberately stricter than nasm are listed in `stricter`,
// those where it follows MASM where nasm is stricter in `lenient`, what it does not find yet in `notFound`, each with
// its reason, and any other disagreement fails the test (KESTRAVA_DISAGREEMENTS=PREFIX writes them to
// PREFIX-CPU.txt; tests/masm/disagreements.md keeps the figures).
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <set>
#include <vector>

#include "core/masm/Check.h"
#include "core/table/ListMatch.h"

namespace {

// One operand, as MASM and as nasm write it.
struct Kind
{
    QString masm;
    QString nasm;
};

struct Row
{
    QString masm;
    QString nasm;
};

// The operand kinds. A MASM variable is typed by its definition (BVAR DB, WVAR DW, DVAR DD); nasm writes the size
// at each use. `DS:[1234H]` and not `[1234H]`, which MASM reads as the number 1234H. WVAR lies past offset 255 on
// both sides, so that OFFSET WVAR is a number that no byte holds.
const std::vector<Kind> &operandKinds()
{
    static const std::vector<Kind> kinds = {
        {"AL", "al"},
        {"CL", "cl"},
        {"AH", "ah"},
        {"AX", "ax"},
        {"CX", "cx"},
        {"DX", "dx"},
        {"BX", "bx"},
        {"SP", "sp"},
        {"SI", "si"},
        {"DS", "ds"},
        {"ES", "es"},
        {"SS", "ss"},
        {"CS", "cs"},
        {"FS", "fs"},
        {"EAX", "eax"},
        {"0", "0"},
        {"1", "1"},
        {"3", "3"},
        {"-1", "-1"},
        {"255", "255"},
        {"256", "256"},
        {"65535", "65535"},
        {"65536", "65536"},
        {"OFFSET WVAR", "(wvar-$$)"},
        {"[BX]", "[bx]"},
        {"BYTE PTR [BX]", "byte [bx]"},
        {"WORD PTR [BP+DI+4]", "word [bp+di+4]"},
        {"DWORD PTR [BX]", "dword [bx]"},
        {"[SI+8]", "[si+8]"},
        {"DS:[1234H]", "[ds:1234h]"},
        {"ES:[DI]", "[es:di]"},
        {"BVAR", "byte [bvar]"},
        {"WVAR", "word [wvar]"},
        {"DVAR", "dword [dvar]"},
        {"WVAR[SI]", "word [wvar+si]"},
        {"BVAR[BX+DI]", "byte [bvar+bx+di]"},
        {"[BX+BP]", "[bx+bp]"},
        {"[SI+DI]", "[si+di]"},
        {"[AX]", "[ax]"},
        {"[DX]", "[dx]"},
    };
    return kinds;
}

// Fewer kinds, one of each sort, for the second operand of the two-operand instructions other than MOV.
const std::vector<Kind> &someKinds()
{
    static const std::vector<Kind> kinds = {{"AL", "al"},
                                            {"CL", "cl"},
                                            {"AX", "ax"},
                                            {"DX", "dx"},
                                            {"DS", "ds"},
                                            {"CS", "cs"},
                                            {"FS", "fs"},
                                            {"1", "1"},
                                            {"3", "3"},
                                            {"-1", "-1"},
                                            {"256", "256"},
                                            {"65536", "65536"},
                                            {"[BX]", "[bx]"},
                                            {"BYTE PTR [BX]", "byte [bx]"},
                                            {"WORD PTR [BP+DI+4]", "word [bp+di+4]"},
                                            {"DWORD PTR [BX]", "dword [bx]"},
                                            {"BVAR", "byte [bvar]"},
                                            {"WVAR", "word [wvar]"},
                                            {"[SI+DI]", "[si+di]"},
                                            {"[AX]", "[ax]"}};
    return kinds;
}

// Still fewer, for the siblings of ADD and SHL, which share their forms.
const std::vector<Kind> &fewKinds()
{
    static const std::vector<Kind> kinds = {{"AL", "al"},
                                            {"CL", "cl"},
                                            {"AX", "ax"},
                                            {"DS", "ds"},
                                            {"1", "1"},
                                            {"256", "256"},
                                            {"[BX]", "[bx]"},
                                            {"BVAR", "byte [bvar]"},
                                            {"WVAR", "word [wvar]"},
                                            {"[SI+DI]", "[si+di]"}};
    return kinds;
}

// Jump targets: a near label (nasm's `$`, always in reach of a short jump), a far procedure.
const std::vector<Kind> &labelKinds()
{
    static const std::vector<Kind> kinds = {
        {"NEARL", "$"}, {"SHORT NEARL", "short $"}, {"FARP", "0:farp"}, {"FAR PTR FARP", "0:farp"}};
    return kinds;
}

bool isTransfer(const QString &mnemonic)
{
    return mnemonic.startsWith(u'J') || mnemonic.startsWith(QLatin1String("LOOP")) || mnemonic == QLatin1String("CALL");
}

// The mnemonics whose operand forms nasm cannot write: the string instructions take their operands only for the
// size and the segment (nasm writes MOVSB or MOVSW instead), ESC is written as the coprocessor's own mnemonics.
bool withoutNasmOperands(const QString &mnemonic)
{
    static const QStringList strings = {"MOVS", "CMPS", "SCAS", "LODS", "STOS", "XLAT"};
    return strings.contains(mnemonic) || mnemonic == QLatin1String("ESC");
}

QString joined(const QString &mnemonic, const QStringList &operands)
{
    return operands.isEmpty() ? mnemonic : mnemonic + u' ' + operands.join(QLatin1String(", "));
}

Row row(const QString &mnemonic, const std::vector<Kind> &operands)
{
    QStringList masm;
    QStringList nasm;
    // A doubleword that JMP or CALL goes through is a far pointer, which nasm writes `far`: its `dword` is the
    // 80386's near pointer.
    const bool far = mnemonic == QLatin1String("JMP") || mnemonic == QLatin1String("CALL");
    for (const Kind &kind : operands) {
        masm.append(kind.masm);
        nasm.append(far ? QString(kind.nasm).replace(QLatin1String("dword "), QLatin1String("far ")) : kind.nasm);
    }
    return {joined(mnemonic, masm), joined(mnemonic.toLower(), nasm)};
}

// The table: every mnemonic alone, with each kind, and with two: each pair of kinds for MOV, each kind with one of
// each sort for the instructions whose forms differ most (ADD, TEST, XCHG, SHL, IN, OUT), a few of each for their
// siblings, and three lines for the rest.
std::vector<Row> generated()
{
    static const QStringList somePairs = {"ADD", "TEST", "XCHG", "SHL", "IN", "OUT"};
    static const QStringList fewPairs = {"ADC", "SUB", "SBB", "CMP", "AND", "OR",  "XOR", "LEA", "LDS",
                                         "LES", "RCL", "RCR", "ROL", "ROR", "SAL", "SAR", "SHR"};
    std::vector<Row> rows;
    for (const QString &mnemonic : ListMatch::sortedMnemonics()) {
        if (mnemonic == QLatin1String("ESC"))
            continue;
        rows.push_back(row(mnemonic, {}));
        if (withoutNasmOperands(mnemonic))
            continue;
        for (const Kind &kind : operandKinds())
            rows.push_back(row(mnemonic, {kind}));
        if (isTransfer(mnemonic)) {
            for (const Kind &kind : labelKinds())
                rows.push_back(row(mnemonic, {kind}));
        }
        if (mnemonic == QLatin1String("MOV") || somePairs.contains(mnemonic) || fewPairs.contains(mnemonic)) {
            const std::vector<Kind> &firsts = fewPairs.contains(mnemonic) ? someKinds() : operandKinds();
            const std::vector<Kind> &seconds = mnemonic == QLatin1String("MOV") ? operandKinds()
                                               : somePairs.contains(mnemonic)   ? someKinds()
                                                                                : fewKinds();
            for (const Kind &first : firsts) {
                for (const Kind &second : seconds)
                    rows.push_back(row(mnemonic, {first, second}));
            }
        } else {
            for (const auto &pair :
                 {std::vector<Kind>{{"AX", "ax"}, {"BX", "bx"}}, std::vector<Kind>{{"AL", "al"}, {"1", "1"}},
                  std::vector<Kind>{{"[BX]", "[bx]"}, {"AX", "ax"}}})
                rows.push_back(row(mnemonic, pair));
        }
    }
    // The prefixes before the instructions they serve, and before others.
    for (const QString prefix : {"REP", "REPE", "REPZ", "REPNE", "REPNZ", "LOCK"}) {
        for (const Kind &instruction : std::vector<Kind>{{"MOVSB", "movsb"},
                                                         {"CMPSW", "cmpsw"},
                                                         {"SCASB", "scasb"},
                                                         {"ADD AX, BX", "add ax, bx"},
                                                         {"XCHG AX, WVAR", "xchg ax, word [wvar]"},
                                                         {"INC WORD PTR [BX]", "inc word [bx]"}})
            rows.push_back({prefix + u' ' + instruction.masm, prefix.toLower() + u' ' + instruction.nasm});
    }
    return rows;
}

// Where the checker is stricter than nasm on purpose: the MASM line, and why.
struct Stricter
{
    QRegularExpression masm;
    const char *reason;
};

const std::vector<Stricter> &stricter()
{
    static const std::vector<Stricter> list = {
        // The 8086's own manual lists no MOV into CS and no POP CS (0FH became the two-byte escape with the 80286);
        // nasm assembles both at cpu 8086.
        {QRegularExpression("^MOV CS, "), "MOV into CS: the 8086's MOV forms exclude CS as the destination"},
        {QRegularExpression("^POP CS$"), "POP CS: not among the 8086's POP forms"},
        // FS and GS came with the 80386; nasm at cpu 8086 still takes them in MOV, PUSH and POP.
        {QRegularExpression("\\bFS\\b"), "FS came with the 80386"},
        // Where nasm reads a line otherwise than MASM does.
        {QRegularExpression("^(J[A-Z]+|LOOP[A-Z]*|CALL) (-?\\d|OFFSET)"),
         "a number as a jump target: an address to nasm, a constant that is no label to MASM"},
        {QRegularExpression("^LEA [A-Z]+, \\d"), "LEA of a number: an address to nasm, no memory operand to MASM"},
        {QRegularExpression("^(REP[A-Z]*|LOCK|WAIT) (DS|ES|SS|CS)$"),
         "a prefix or WAIT before a segment register: a segment override to nasm, an operand too many to MASM"},
    };
    return list;
}

// Where nasm is stricter than MASM, and the checker follows MASM: the MASM line, and why.
const std::vector<Stricter> &lenient()
{
    static const std::vector<Stricter> list = {
        // The 8086 pushes and pops words only; MASM assembles PUSH [BX] as a word (programs of the era and their
        // textbooks rely on it), where nasm wants the size written.
        {QRegularExpression("^(PUSH|POP) (\\[|[A-Z]+:\\[)"),
         "PUSH or POP of memory without a size: a word to MASM, the only size the 8086 pushes"},
        // nasm's LOOP… and JCXZ read SHORT as a size of their own ("mismatch in operand sizes"); to MASM SHORT is an
        // operator on any label, and every LOOP is short.
        {QRegularExpression("^(LOOP[A-Z]*|JCXZ) SHORT "), "SHORT before LOOP's label: nasm's own reading of SHORT"},
        // nasm's `bits 16`; from the 80386 on a USE32 segment (.MODEL FLAT) pushes a doubleword, and the checker does
        // not read USE16 and USE32.
        {QRegularExpression("^PUSH 65536$"), "PUSH of a doubleword number under .386: legal in a USE32 segment"},
    };
    return list;
}

// What nasm rejects and the checker does not find yet, MASM rejecting it too: the MASM line, and why not.
const std::vector<Stricter> &notFound()
{
    static const std::vector<Stricter> list = {
        // A variable's offset is the sum of every line's bytes before it in its segment: the checker keeps each
        // line's bytes, but an edit above a variable would have to check again every line that takes its OFFSET.
        {QRegularExpression("^((AAD|AAM|INT|OUT) OFFSET WVAR|MOV (AL|CL|AH|BYTE PTR \\[BX\\]|BVAR(\\[BX\\+DI\\])?), "
                            "OFFSET WVAR$)"),
         "the offset of a variable past 255 where a byte is wanted: the checker does not place variables"},
    };
    return list;
}

QString reasonFor(const std::vector<Stricter> &list, const QString &masm)
{
    for (const Stricter &entry : list) {
        if (entry.masm.match(masm).hasMatch())
            return QString::fromLatin1(entry.reason);
    }
    return {};
}

// nasm's verdict on each line: true where it rejects it at the processor given. One run for all the lines; an error
// in nasm's first pass hides the later passes' errors, so the lines rejected are taken out and the rest assembled
// again until nothing more is rejected.
std::vector<bool> nasmRejects(const std::vector<Row> &rows, const QString &cpu, const QTemporaryDir &folder,
                              QString &failure)
{
    std::vector<bool> rejected(rows.size(), false);
    std::vector<std::size_t> remaining(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        remaining[i] = i;
    const QString source = folder.filePath(QStringLiteral("table.asm"));
    // nasm deletes its output on an error: a file of its own, never /dev/null.
    const QString output = folder.filePath(QStringLiteral("table.bin"));
    const QStringList header = {QStringLiteral("cpu ") + cpu, QStringLiteral("bits 16")};
    static const QRegularExpression error(QStringLiteral("^[^\\n]*:(\\d+): (?:error|fatal): "),
                                          QRegularExpression::MultilineOption);
    for (;;) {
        QString text = header.join(u'\n') + u'\n';
        for (const std::size_t i : remaining)
            text += rows[i].nasm + u'\n';
        text += QStringLiteral("farp:\nbvar db 0\ntimes 300 db 0\nwvar dw 0\ndvar dd 0\n");
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
            failure = QStringLiteral("cannot write ") + source;
            return rejected;
        }
        file.close();
        QProcess nasm;
        // Out-of-range numbers and a lone word read as a label are only warnings by default.
        nasm.start(QStringLiteral("nasm"),
                   {QStringLiteral("-f"), QStringLiteral("bin"), QStringLiteral("-w+error=number-overflow"),
                    QStringLiteral("-w+error=label-orphan"), QStringLiteral("-o"), output, source});
        if (!nasm.waitForFinished(120000) || nasm.exitStatus() != QProcess::NormalExit) {
            failure = QStringLiteral("nasm did not finish");
            return rejected;
        }
        const QString messages = QString::fromUtf8(nasm.readAllStandardError());
        if (nasm.exitCode() == 0)
            return rejected;
        std::set<std::size_t> found;
        for (auto it = error.globalMatch(messages); it.hasNext();) {
            const qsizetype line = it.next().captured(1).toLongLong() - header.size() - 1;
            if (line >= 0 && line < static_cast<qsizetype>(remaining.size()))
                found.insert(static_cast<std::size_t>(line));
        }
        if (found.empty()) {
            failure = QStringLiteral("nasm failed on no line of the table:\n") + messages.left(2000);
            return rejected;
        }
        std::vector<std::size_t> kept;
        for (std::size_t k = 0; k < remaining.size(); ++k) {
            if (found.count(k))
                rejected[remaining[k]] = true;
            else
                kept.push_back(remaining[k]);
        }
        remaining = kept;
    }
}

// The checker's verdict on each line, the lines in one program between the definitions they use; findings on the
// skeleton's own lines are failures of their own.
std::vector<bool> checkerRejects(const std::vector<Row> &rows, const QString &directive, QStringList &skeletonFindings)
{
    QStringList program = {QStringLiteral("DATA SEGMENT"),  QStringLiteral("BVAR DB 0"),
                           QStringLiteral("DB 300 DUP(0)"), QStringLiteral("WVAR DW 0"),
                           QStringLiteral("DVAR DD 0"),     QStringLiteral("DATA ENDS"),
                           QStringLiteral("CODE SEGMENT"),  QStringLiteral("ASSUME CS:CODE, DS:DATA"),
                           QStringLiteral("NEARL:")};
    if (!directive.isEmpty())
        program.prepend(directive);
    const qsizetype first = program.size();
    for (const Row &row : rows)
        program.append(row.masm);
    program += QStringList{QStringLiteral("FARP PROC FAR"), QStringLiteral("RET"), QStringLiteral("FARP ENDP"),
                           QStringLiteral("CODE ENDS"), QStringLiteral("END NEARL")};
    QList<QStringView> lines;
    for (const QString &line : program)
        lines.append(line);
    Masm::Checker checker;
    checker.replaceLines(0, 0, lines);
    std::vector<bool> rejected(rows.size(), false);
    for (const Masm::Diagnostic &diagnostic : checker.diagnostics()) {
        const qsizetype index = diagnostic.line - first;
        if (index >= 0 && index < static_cast<qsizetype>(rows.size()))
            rejected[static_cast<std::size_t>(index)] = true;
        else
            skeletonFindings.append(
                QStringLiteral("%1: %2 [%3]").arg(program.value(diagnostic.line), diagnostic.message, diagnostic.code));
    }
    return rejected;
}

} // namespace

class CheckNasmTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("nasm")).isEmpty())
            QSKIP("nasm is not installed (package nasm)");
    }

    void theTableCoversTheList()
    {
        const std::vector<Row> rows = generated();
        QStringList mnemonics;
        for (const Row &row : rows)
            mnemonics.append(row.masm.section(u' ', 0, 0));
        mnemonics.removeDuplicates();
        // ESC alone is left out: nasm has no such mnemonic.
        QCOMPARE(mnemonics.size(), ListMatch::sortedMnemonics().size() - 1);
        QVERIFY2(rows.size() > 5000, qPrintable(QString::number(rows.size())));
    }

    // The processor directive and nasm's cpu: the 8086 by default, then the 80186 and the 80386.
    void eachLineIsFlaggedExactlyWhenNasmRejectsIt_data()
    {
        QTest::addColumn<QString>("directive");
        QTest::addColumn<QString>("cpu");
        QTest::newRow("8086") << QString() << "8086";
        QTest::newRow(".8086") << ".8086"
                               << "8086";
        QTest::newRow(".186") << ".186"
                              << "186";
        QTest::newRow(".386") << ".386"
                              << "386";
    }

    void eachLineIsFlaggedExactlyWhenNasmRejectsIt()
    {
        QFETCH(QString, directive);
        QFETCH(QString, cpu);
        const std::vector<Row> rows = generated();
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString failure;
        const std::vector<bool> nasm = nasmRejects(rows, cpu, folder, failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QStringList skeleton;
        const std::vector<bool> checker = checkerRejects(rows, directive, skeleton);
        QVERIFY2(skeleton.isEmpty(), qPrintable(skeleton.join(u'\n')));

        std::map<QString, int> justified;
        QStringList disagreements;
        int agreed = 0;
        int rejectedByNasm = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rejectedByNasm += nasm[i] ? 1 : 0;
            if (nasm[i] == checker[i]) {
                ++agreed;
                continue;
            }
            const QString reason = reasonFor(checker[i] ? stricter() : lenient(), rows[i].masm);
            if (!reason.isEmpty()) {
                ++justified[(checker[i] ? QStringLiteral("stricter: ") : QStringLiteral("lenient: ")) + reason];
                continue;
            }
            const QString missed = checker[i] ? QString() : reasonFor(notFound(), rows[i].masm);
            if (!missed.isEmpty()) {
                ++justified[QStringLiteral("not found yet: ") + missed];
                continue;
            }
            disagreements.append(QStringLiteral("%1\t| %2\t| nasm %3, checker %4")
                                     .arg(rows[i].masm, rows[i].nasm, QLatin1String(nasm[i] ? "rejects" : "accepts"),
                                          QLatin1String(checker[i] ? "flags" : "is silent")));
        }
        qInfo("%zu lines at cpu %s: nasm rejects %d; agreed %d, justified %d, other disagreements %lld", rows.size(),
              qPrintable(cpu), rejectedByNasm, agreed,
              static_cast<int>(rows.size()) - agreed - static_cast<int>(disagreements.size()),
              static_cast<long long>(disagreements.size()));
        for (const auto &[reason, count] : justified)
            qInfo("  %s (%d lines)", qPrintable(reason), count);
        const QString listing = qEnvironmentVariable("KESTRAVA_DISAGREEMENTS");
        if (!listing.isEmpty()) {
            QFile file(listing + u'-' + cpu + QStringLiteral(".txt"));
            if (file.open(QIODevice::WriteOnly))
                file.write(disagreements.join(u'\n').toUtf8() + '\n');
            // And the lines nasm takes, to read what the checker must leave alone.
            QFile accepted(listing + u'-' + cpu + QStringLiteral("-accepted.txt"));
            if (accepted.open(QIODevice::WriteOnly)) {
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    if (!nasm[i])
                        accepted.write((rows[i].masm + u'\n').toUtf8());
                }
            }
        }
        QVERIFY2(disagreements.isEmpty(),
                 qPrintable(QStringLiteral("%1 disagreements, the first:\n").arg(disagreements.size()) +
                            disagreements.mid(0, 40).join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(CheckNasmTest)
#include "tst_check_nasm.moc"
