// The MASM line model and its rules: what each rule finds and leaves alone, checked against nasm, and the findings
// after edits equal to a fresh check.
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include "core/masm/Check.h"
#include "core/masm/Rules.h"

namespace {

// The variables the rule examples use: X a byte, W a word.
const QStringList Prologue = {QStringLiteral("X DB 5"), QStringLiteral("W DW 7")};
const QString NasmPrologue = QStringLiteral("cpu 8086\nbits 16\n");
const QString NasmEpilogue = QStringLiteral("\nx: db 5\nw: dw 7\n");

std::vector<Masm::Diagnostic> findings(const QStringList &lines)
{
    Masm::Checker checker;
    QList<QStringView> views;
    for (const QString &line : lines)
        views.append(line);
    checker.replaceLines(0, 0, views);
    return checker.diagnostics();
}

QString describe(const std::vector<Masm::Diagnostic> &found, const QStringList &lines)
{
    QStringList parts;
    for (const Masm::Diagnostic &d : found)
        parts << QStringLiteral("%1 at line %2 [%3,%4) \"%5\": %6")
                     .arg(d.code)
                     .arg(d.line)
                     .arg(d.start)
                     .arg(d.end)
                     .arg(lines.value(int(d.line)).mid(d.start, d.end - d.start), d.message);
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral("; "));
}

// nasm's verdict on a program: whether it assembles, with a number that overflows its place an error.
struct NasmRun
{
    bool ran = false;
    bool assembled = false;
    QString errors;
    QByteArray bytes;
};

NasmRun nasm(const QString &program)
{
    NasmRun run;
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    QFile source(dir.filePath(QStringLiteral("row.asm")));
    if (!source.open(QIODevice::WriteOnly))
        return run;
    source.write(program.toUtf8());
    source.close();
    // nasm deletes its output on an error: the output is a real file, never /dev/null.
    const QString output = dir.filePath(QStringLiteral("row.bin"));
    QProcess process;
    process.start(QStringLiteral("nasm"), {QStringLiteral("-w+error=number-overflow"), QStringLiteral("-f"),
                                           QStringLiteral("bin"), QStringLiteral("-o"), output, source.fileName()});
    if (!process.waitForFinished(20000))
        return run;
    run.ran = true;
    run.assembled = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    QFile bytes(output);
    if (run.assembled && bytes.open(QIODevice::ReadOnly))
        run.bytes = bytes.readAll();
    return run;
}

bool haveNasm()
{
    return !QStandardPaths::findExecutable(QStringLiteral("nasm")).isEmpty();
}

QStringList programLines(const QString &text)
{
    return text.split(u'\n');
}

// The nasm `cpu` level of a processor a message names.
QString nasmCpu(const QString &message)
{
    static const std::vector<std::pair<QString, QString>> Levels = {
        {QStringLiteral("80186"), QStringLiteral("186")},   {QStringLiteral("80286"), QStringLiteral("286")},
        {QStringLiteral("80386"), QStringLiteral("386")},   {QStringLiteral("80486"), QStringLiteral("486")},
        {QStringLiteral("Pentium"), QStringLiteral("586")},
    };
    for (const auto &[name, level] : Levels)
        if (message.startsWith(name) || message.contains(QStringLiteral("从") + name))
            return level;
    return QString();
}

QString previousCpu(const QString &level)
{
    static const QStringList Order = {QStringLiteral("8086"), QStringLiteral("186"), QStringLiteral("286"),
                                      QStringLiteral("386"),  QStringLiteral("486"), QStringLiteral("586")};
    const qsizetype at = Order.indexOf(level);
    return at > 0 ? Order[at - 1] : QString();
}

// A program with lines the edits below change, touching each kind of document-wide fact.
QStringList editedProgram()
{
    return {
        QStringLiteral("DATA SEGMENT"),
        QStringLiteral("X DB 5"),
        QStringLiteral("W DW 7"),
        QStringLiteral("N EQU 200"),
        QStringLiteral("ARR DB 10 DUP(?)"),
        QStringLiteral("DATA ENDS"),
        QStringLiteral("CODE SEGMENT"),
        QStringLiteral("START: MOV AX,DATA"),
        QStringLiteral("  MOV DS,AX"),
        QStringLiteral("  MOV AL,N"),
        QStringLiteral("AGAIN: INC X"),
        QStringLiteral("  DB 100 DUP(0)"),
        QStringLiteral("  DB 22 DUP(0)"), // JNZ AGAIN at -128: a byte more is too far
        QStringLiteral("  JNZ AGAIN"),
        QStringLiteral("  LOOP FAR1"),
        QStringLiteral("  MOV AL,X"),
        QStringLiteral("  DB 124 DUP(0)"), // LOOP FAR1 at +127
        QStringLiteral("FAR1: PUSHA"),
        QStringLiteral("  SHL AX,4"),
        QStringLiteral("M MACRO"),
        QStringLiteral("  MOV AL,300"),
        QStringLiteral("ENDM"),
        QStringLiteral("  MOV AL,300"),
        QStringLiteral("CODE ENDS"),
        QStringLiteral("  END START"),
    };
}

} // namespace

class tst_masm : public QObject
{
    Q_OBJECT

private slots:
    void eachRuleFindsItsRowsAndLeavesItsEdgeAlone_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("code");
        for (const Masm::RuleExample &e : Masm::ruleExamples())
            QTest::newRow(e.masm) << QString::fromUtf8(e.masm) << QString::fromLatin1(e.code);
    }
    void eachRuleFindsItsRowsAndLeavesItsEdgeAlone()
    {
        QFETCH(QString, line);
        QFETCH(QString, code);
        const QStringList lines = Prologue + QStringList{line};
        const std::vector<Masm::Diagnostic> found = findings(lines);
        if (code.isEmpty()) {
            QVERIFY2(found.empty(), qPrintable(describe(found, lines)));
            return;
        }
        QVERIFY2(found.size() == 1 && found[0].code == code && found[0].line == 2, qPrintable(describe(found, lines)));
        QVERIFY(!found[0].message.isEmpty());
        QVERIFY(found[0].start >= 0 && found[0].start < found[0].end && found[0].end <= line.size());
    }

    void eachRuleExampleAgreesWithNasm_data() { eachRuleFindsItsRowsAndLeavesItsEdgeAlone_data(); }
    void eachRuleExampleAgreesWithNasm()
    {
        if (!haveNasm())
            QSKIP("nasm is not installed: apt-get install nasm (build.sh test installs it)");
        QFETCH(QString, line);
        QFETCH(QString, code);
        const Masm::RuleExample *example = nullptr;
        for (const Masm::RuleExample &e : Masm::ruleExamples())
            if (QString::fromUtf8(e.masm) == line)
                example = &e;
        QVERIFY(example);
        if (!*example->nasm)
            QSKIP("the rule is stricter than nasm here (see its comment)");
        const NasmRun run = nasm(NasmPrologue + QString::fromUtf8(example->nasm) + NasmEpilogue);
        QVERIFY(run.ran);
        QVERIFY2(run.assembled == code.isEmpty(),
                 qPrintable(run.errors.isEmpty() ? QStringLiteral("assembled") : run.errors));
    }

    // The processor a cpu-instruction message names is the first that nasm takes the line on.
    void laterInstructionsNameTheirFirstProcessor()
    {
        if (!haveNasm())
            QSKIP("nasm is not installed: apt-get install nasm (build.sh test installs it)");
        int checked = 0;
        for (const Masm::RuleExample &e : Masm::ruleExamples()) {
            if (QByteArray(e.code) != "cpu-instruction")
                continue;
            const QStringList lines = Prologue + QStringList{QString::fromUtf8(e.masm)};
            const std::vector<Masm::Diagnostic> found = findings(lines);
            QVERIFY2(found.size() == 1, e.masm);
            const QString level = nasmCpu(found[0].message);
            QVERIFY2(!level.isEmpty(), qPrintable(found[0].message));
            const QString body = QStringLiteral("bits 16\n") + QString::fromUtf8(e.nasm) + NasmEpilogue;
            const NasmRun at = nasm(QStringLiteral("cpu %1\n").arg(level) + body);
            const NasmRun before = nasm(QStringLiteral("cpu %1\n").arg(previousCpu(level)) + body);
            QVERIFY2(at.assembled, qPrintable(QStringLiteral("%1 at cpu %2: %3").arg(e.nasm, level, at.errors)));
            QVERIFY2(!before.assembled,
                     qPrintable(QStringLiteral("%1 assembles at cpu %2").arg(e.nasm, previousCpu(level))));
            ++checked;
        }
        QVERIFY(checked > 10);
    }

    // Lines as students write them: prefixes, comments, strings, tabs, CR, case, names spelled like mnemonics,
    // the processor directives, and the stretches the model leaves alone. `code` is the finding on the last line,
    // none anywhere if empty.
    void linesAsWritten_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("code");
        const auto row = [](const char *name, const char *program, const char *code) {
            QTest::newRow(name) << QString::fromUtf8(program) << QString::fromLatin1(code);
        };
        row("lower case", "mov al,300", "immediate-range");
        row("tabs", "\tMOV\tAL,\t300", "immediate-range");
        row("CR of a CR LF line", "MOV AL,300\r", "immediate-range");
        row("a comment after", "MOV AL,300 ; 注释：全角字符", "immediate-range");
        row("a semicolon in a string", "MOV AL,';' ; MOV AL,300", "");
        row("a semicolon in a double-quoted string", "MSG DB \"a;b\",'$'\nMOV DX,OFFSET MSG", "");
        row("a comment alone", "; MOV AL,300", "");
        row("a full-width semicolon starts the comment", "MOV AL,1 ；MOV AL,300", "");
        row("full-width letters", "ＭＯＶ ＡＬ,300", "full-width");
        row("a full-width comma", "MOV BX，AL", "full-width");
        row("full-width brackets", "MOV AX,［BX］", "full-width");
        row("a full-width space", "MOV　AX,BX", "full-width");
        row("a full-width comma in a string", "MSG DB 'A，B$'", "");
        row("a full-width comma in a comment", "MOV AX,BX ;A，B", "");
        row("a full-width comma in a comment block", "COMMENT *\nMOV BX，AL\n*", "");
        row("a full-width comma in a macro", "M MACRO\nMOV BX，AL\nENDM", "");
        row("a Chinese character in a string", "MOV AL,'中'", "");
        row("a label before", "START: MOV AL,300", "immediate-range");
        row("a label with two colons", "START:: PUSHA", "cpu-instruction");
        row("REP before a string instruction", "REP MOVSB", "");
        row("LOCK before", "LOCK INC [BX]", "size-unknown");
        row("REP before a later instruction", "REP INSB", "cpu-instruction");
        row("a segment override in the operand", "MOV ES:[DI],5", "size-unknown");
        row("a segment override prefix", "ES: MOVSB", "");
        row("a byte variable named like a mnemonic", "PUSHA DB 5\nMOV AX,PUSHA", "size-mismatch");
        row("a label named like a mnemonic", "LEAVE: NOP", "");
        row("a procedure named like a mnemonic", "ENTER PROC NEAR\nRET\nENTER ENDP", "");
        row("a word named like a 80286 instruction", "STR DW ?\nMOV AX,STR", "");
        row("an equate named like a mnemonic", "BT EQU 300\nMOV AL,BT", "immediate-range");
        row("a variable from LABEL", "XB LABEL BYTE\nDW 5\nMOV AX,XB", "size-mismatch");
        row("EXTRN with a type", "EXTRN COUNT:BYTE\nMOV AX,COUNT", "size-mismatch");
        row("an equate", "N EQU 300\nMOV AL,N", "immediate-range");
        row("an equate of an equate", "A EQU 100\nB EQU A*3\nMOV AL,B", "immediate-range");
        row("an equate defined after its use", "MOV AL,N ;<\nN EQU 300", "immediate-range");
        row("an equate of a text", "P EQU [BX]\nINC P", "");
        row("= redefined", "N = 10\nN = 300\nMOV AL,N", "");
        row("= once", "N = 256\nMOV AL,N", "immediate-range");
        row("an unknown name", "MOV AL,SOMETHING", "");
        row("an unknown name in an expression", "MOV AL,SOMETHING+300", "");
        row("an unknown word", "FOO AX,BX", "");
        row("a segment's name into a segment register", "DATA SEGMENT\nDATA ENDS\nMOV DS,DATA", "segment-immediate");
        row("a segment's name into a general register", "DATA SEGMENT\nDATA ENDS\nMOV AX,DATA", "");
        row("@DATA", "MOV AX,@DATA", "");
        row("OFFSET into a word", "MOV SI,OFFSET X", "");
        row("OFFSET into memory of no size", "MOV [BX],OFFSET X", "size-unknown");
        row("SEG into a segment register", "MOV ES,SEG X", "segment-immediate");
        row("TYPE", "MOV AL,TYPE W", "");
        row("LENGTH of a DUP", "ARR DW 10 DUP(?)\nMOV AL,LENGTH ARR", "");
        row("SIZE of a DUP", "ARR DW 200 DUP(?)\nMOV AL,SIZE ARR", "immediate-range");
        row("binary", "MOV AL,11111111B", "");
        row("binary too large", "MOV AL,100000000B", "immediate-range");
        row("octal with O", "MOV AL,377O", "");
        row("octal with Q too large", "MOV AL,400Q", "immediate-range");
        row("decimal with D", "MOV AL,256D", "immediate-range");
        row("hexadecimal sum", "MOV AL,0FFH+1", "immediate-range");
        row("SHL in an expression", "MOV AL,(1 SHL 8)", "immediate-range");
        row("NOT", "MOV AL,NOT 0", "");
        row("MOD and parentheses", "MOV AL,(1000 MOD 7)*2", "");
        row("AND OR XOR", "MOV AL,(0F0H AND 3FH) OR (1 XOR 3)", "");
        row("a character", "MOV AL,'A'", "");
        row("a word variable with an index", "MOV AX,W[SI]", "");
        row("a byte variable with an index into a word", "MOV AX,X[BX]", "size-mismatch");
        row("PTR overrides the variable's type", "MOV AX,WORD PTR X", "");
        row(".186 allows PUSHA from its line on", ".186\nPUSHA", "");
        row("PUSHA before .186", "PUSHA ;<\n.186", "cpu-instruction");
        row(".186 allows PUSH 5", ".186\nPUSH 5", "");
        row(".186 allows SHL AX,4", ".186\nSHL AX,4", "");
        row(".186 does not allow MOVZX", ".186\nMOVZX AX,BL", "cpu-instruction");
        row(".286 does not allow EAX", ".286\nMOV EAX,1", "cpu-register");
        row(".386 allows EAX", ".386\nMOV EAX,1", "");
        row(".386 allows FS", ".386\nMOV AX,FS", "");
        row(".8086 lowers it again", ".386\n.8086\nMOVZX AX,BL", "cpu-instruction");
        row(".286 alone leaves the protected-mode instructions alone", ".286\nLGDT W", "");
        row(".286P", ".286P\nLGDT W", "");
        row("a macro's body", "M MACRO\nPUSHA\nMOV AL,300\nENDM", "");
        row("after a macro's body", "M MACRO\nPUSHA\nENDM\nMOV AL,300", "immediate-range");
        row("a macro's use", "M MACRO A\nENDM\nM 300", "");
        row("a macro named like a mnemonic", "PUSHA MACRO\nPUSH AX\nENDM\nPUSHA", "");
        row("a REPT block", "REPT 3\nMOV AL,300\nENDM", "");
        row("a conditional block", "IF 0\nMOV AL,300\nENDIF", "");
        row("nested conditional blocks", "IFDEF A\nIF 1\nENDIF\nPUSHA\nENDIF", "");
        row("after a conditional block", "IF 0\nENDIF\nPUSHA", "cpu-instruction");
        row("a processor set in a conditional block", "IFDEF BIG\n.386\nENDIF\nMOV EAX,1", "");
        row("a name defined in a conditional block", "IFDEF BIG\nN EQU 300\nELSE\nN EQU 3\nENDIF\nMOV AL,N", "");
        row("an INCLUDE may set the processor", "INCLUDE DEFS.INC\nPUSHA", "");
        row("after an INCLUDE, a later processor's form", "INCLUDE DEFS.INC\nSHL AX,4\nPUSH 5\nINC DWORD PTR [BX]", "");
        row("after an INCLUDE, a rule of every processor", "INCLUDE DEFS.INC\nINC [SI]", "size-unknown");
        row("after an INCLUDE, a name it may define", "INCLUDE DEFS.INC\nMOV AL,SOMETHING", "");
        row("a processor in a conditional block, then a rule of every processor", "IFDEF BIG\n.386\nENDIF\nMOV DS,1",
            "segment-immediate");
        row(".186: a shift count no byte holds", ".186\nSHL AX,256", "immediate-range");
        row(".186: a shift count of a byte", ".186\nSHL AX,255", "");
        row(".186: a negative shift count", ".186\nROL WORD PTR [BX],-1", "immediate-range");
        row(".186: a word pushed", ".186\nPUSH 65535", "");
        row(".186: PUSH of a number no word holds", ".186\nPUSH 65536", "immediate-range");
        row(".186: IMUL of a byte register and a number", ".186\nIMUL AL,1", "operand-form");
        row(".186: IMUL of a word register and a number", ".186\nIMUL AX,BX,3", "");
        row(".386: an immediate into a segment register", ".386\nMOV DS,1234H", "segment-immediate");
        row(".386: operands too few", ".386\nADD AL", "operand-count");
        row(".386: PUSH of a byte", ".386\nPUSH AL", "stack-byte");
        row(".386: two index registers", ".386\nMOV AX,[SI+DI]", "address-pair");
        row(".386: a 32-bit address", ".386\nMOV AX,[EAX+ECX*4+8]", "");
        row(".386: a doubleword", ".386\nINC DWORD PTR [BX]\nADD EAX,DWORD PTR [SI]", "");
        row(".386: MOV of a segment register into a 32-bit one", ".386\nMOV EAX,DS", "");
        row(".386: IMUL of two registers", ".386\nIMUL AX,BX", "");
        row(".386: IMUL into memory", ".386\nIMUL WORD PTR [BX],AX", "operand-form");
        row(".386: LEA into a 32-bit register", ".386\nLEA EAX,[EBX+4]", "");
        row(".386: IN into EAX", ".386\nIN EAX,DX", "");
        row(".386: PUSH of a doubleword number, as a USE32 segment takes it", ".386\nPUSH 65536", "");
        row(".386: a far jump through an FWORD", ".386\nJMP FWORD PTR [BX]", "");
        row("a COMMENT block", "COMMENT *\nMOV AL,300\n*\nNOP", "");
        row("after a COMMENT block", "COMMENT *\nPUSHA\n* end\nMOV AL,300", "immediate-range");
        row("a COMMENT on one line", "COMMENT ! PUSHA !\nMOV AL,300", "immediate-range");
        row("a COMMENT's delimiter in its case", "COMMENT x\nPUSHA ; X\nx\nMOV AL,300", "immediate-range");
        row("a COMMENT's delimiter of another script", "COMMENT 注\nPUSHA ; 中文\nMOV AL,300", "");
        row("a structure's fields", "S STRUC\nF1 DB ?\nS ENDS\nMOV AX,F1", "");
        row("after END", "END\nPUSHA", "");
        row("the radix", ".RADIX 16\nMOV AL,100", "immediate-range");
        row("INT 3", "INT 3", "");
        row("RET n", "RET 4", "");
        row("XLAT with a table", "XLAT X", "");
        row("a string instruction with operands", "MOVS W,W", "");
        row("a far call", "CALL FAR PTR W", "");
        row("a procedure call", "P PROC FAR\nRET\nP ENDP\nCALL P", "");
        row("ESC", "ESC 6,[BX]", "");
        row("IMUL at .186", ".186\nIMUL AX,BX,3", "");
        row("IMUL two operands at .186", ".186\nIMUL AX,BX", "cpu-imul-form");
        row("a label alone", "HERE:", "");
        row("LEA of a label", "START: NOP\nLEA DX,START", "");
        row("MOV of a label's address", "START: NOP\nMOV BX,OFFSET START", "");
        row("a jump to a label in another segment", "C1 SEGMENT\nT: NOP\nC1 ENDS\nC2 SEGMENT\nDB 200 DUP(0)\nJZ T", "");
        row("a far procedure as a conditional jump's target", "P PROC FAR\nDB 200 DUP(0)\nJZ P ;<\nP ENDP",
            "jump-target");
        row("FAR PTR as a LOOP's target", "P PROC FAR\nP ENDP\nLOOP FAR PTR P", "jump-target");
        row("SHORT with a conditional jump", "L: NOP\nJNZ SHORT L", "");
        row("SHORT with LOOP", "L: NOP\nLOOP SHORT L", "");
        row("CALL SHORT", "L: NOP\nCALL SHORT L", "jump-target");
        row("a number as a jump's target: an address to nasm", "JMP 5", "");
        row("a far procedure called", "P PROC FAR\nP ENDP\nCALL P", "");
        row("a MOV without operands after a label", "LYS: MOV ", "operand-count");
        row("a prefix before a macro", "M MACRO\nMOVSB\nENDM\nREP M", "");
        row("a prefix before an unknown name", "REP SOMETHING", "");
        row("a prefix before a variable", "LOCK X", "prefix-operand");
        row("a prefix before an override", "REP ES:[DI]", "prefix-operand");
        row("a doubleword variable", "D DD 0\nINC D", "data-size");
        row("a doubleword variable loaded by LES", "D DD 0\nLES DI,D", "");
        row("a doubleword variable jumped through", "D DD 0\nJMP D", "");
        row("a jump to $", "JZ $+4", "");
        row("a structure field after brackets", "MOV AX,[BX].F1", "");
        row("a negative displacement before brackets", "MOV AX,-2[BP]", "");
        row("an address of a variable and a base", "MOV AX,W[BX+SI+2]", "");
        row("a negative displacement", "MOV AX,[BP-2]", "");
        row("minus a register", "MOV AX,[BX-SI]", "");
        QTest::newRow("deep parentheses")
            << QStringLiteral("MOV AL,") + QString(30000, u'(') + QStringLiteral("300") << QString();
        QTest::newRow("deep minus signs")
            << QStringLiteral("MOV AL,") + QString(30000, u'-') + QStringLiteral("1") << QString();
        QTest::newRow("deep DUPs") << QStringLiteral("DB ") + QStringLiteral("1 DUP(").repeated(5000) +
                                          QStringLiteral("0") + QString(5000, u')')
                                   << QString();
        QTest::newRow("a long line") << QStringLiteral("MOV AL,") + QStringLiteral("1+").repeated(40000) +
                                            QStringLiteral("1")
                                     << QString();
    }
    void linesAsWritten()
    {
        QFETCH(QString, program);
        QFETCH(QString, code);
        const QStringList lines = Prologue + programLines(program);
        const std::vector<Masm::Diagnostic> found = findings(lines);
        if (code.isEmpty()) {
            QVERIFY2(found.empty(), qPrintable(describe(found, lines)));
            return;
        }
        // The finding is on the last line, or on the one marked ";<".
        qsizetype expected = lines.size() - 1;
        for (qsizetype k = 0; k < lines.size(); ++k)
            if (lines[k].endsWith(QStringLiteral(";<")))
                expected = k;
        QVERIFY2(found.size() == 1 && found[0].code == code && found[0].line == expected,
                 qPrintable(describe(found, lines)));
    }

    // Short jumps at their edges. The nasm rows write SHORT: for a conditional jump too far nasm writes a reversed
    // jump over a near JMP by itself.
    void shortJumpsReachExactlyTheirRange_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("nasmProgram");
        QTest::addColumn<QString>("code");
        const auto row = [](const char *name, const char *program, const char *nasmProgram, const char *code) {
            QTest::newRow(name) << QString::fromUtf8(program) << QString::fromUtf8(nasmProgram)
                                << QString::fromLatin1(code);
        };
        row("forward +127", "JZ T\nDB 127 DUP(90H)\nT: NOP", "jz short t\ntimes 127 db 90h\nt: nop", "");
        row("forward +128", "JZ T\nDB 128 DUP(90H)\nT: NOP", "jz short t\ntimes 128 db 90h\nt: nop", "jump-range");
        row("backward -128", "T: DB 126 DUP(90H)\nJZ T", "t: times 126 db 90h\njz short t", "");
        row("backward -129", "T: DB 127 DUP(90H)\nJZ T", "t: times 127 db 90h\njz short t", "jump-range");
        row("LOOP +128", "LOOP T\nDB 64 DUP(0,0)\nT:", "loop t\ntimes 128 db 0\nt:", "jump-range");
        row("LOOPNE backward",
            "T: DB 100 DUP(0)\nMOV AX,1234H\nMOV [BX+SI+1000H],AX\nADD WORD PTR [BP+2],1000H\n"
            "DB 20 DUP(0)\nLOOPNE T",
            "t: times 100 db 0\nmov ax,1234h\nmov [bx+si+1000h],ax\nadd word [bp+2],1000h\ntimes 20 db 0\nloopne t",
            "jump-range");
        row("JCXZ over instructions", "JCXZ T\nDB 120 DUP(0)\nMOV AX,1\nMOV BX,2\nMOV CX,3\nT: NOP",
            "jcxz t\ntimes 120 db 0\nmov ax,1\nmov bx,2\nmov cx,3\nt: nop", "jump-range");
        row("JCXZ just within", "JCXZ T\nDB 118 DUP(0)\nMOV AX,1\nMOV BX,2\nMOV CX,3\nT: NOP",
            "jcxz t\ntimes 118 db 0\nmov ax,1\nmov bx,2\nmov cx,3\nt: nop", "");
        row("strings and words", "JNZ T\nMSG DB 'Hello, world',0DH,0AH,'$'\nTAB DW 57 DUP(?)\nT: RET",
            "jnz short t\nmsg db 'Hello, world',0dh,0ah,'$'\ntab times 57 dw 0\nt: ret", "jump-range");
        row("strings and words within", "JNZ T\nMSG DB 'Hello, world',0DH,0AH,'$'\nTAB DW 56 DUP(?)\nT: RET",
            "jnz short t\nmsg db 'Hello, world',0dh,0ah,'$'\ntab times 56 dw 0\nt: ret", "");
        row("JMP SHORT", "JMP SHORT T\nDB 128 DUP(0)\nT:", "jmp short t\ntimes 128 db 0\nt:", "jump-range");
        row("JMP without SHORT", "JMP T\nDB 128 DUP(0)\nT:", "jmp t\ntimes 128 db 0\nt:", "");
        row("a procedure as the target", "P PROC\nDB 130 DUP(0)\nLOOP P\nP ENDP", "p:\ntimes 130 db 0\nloop p",
            "jump-range");
    }
    void shortJumpsReachExactlyTheirRange()
    {
        QFETCH(QString, program);
        QFETCH(QString, nasmProgram);
        QFETCH(QString, code);
        const QStringList lines = programLines(program);
        const std::vector<Masm::Diagnostic> found = findings(lines);
        if (code.isEmpty())
            QVERIFY2(found.empty(), qPrintable(describe(found, lines)));
        else
            QVERIFY2(found.size() == 1 && found[0].code == code, qPrintable(describe(found, lines)));
        if (!haveNasm())
            QSKIP("nasm is not installed: apt-get install nasm (build.sh test installs it)");
        const NasmRun run = nasm(NasmPrologue + nasmProgram + u'\n');
        QVERIFY(run.ran);
        QVERIFY2(run.assembled == code.isEmpty(), qPrintable(run.errors));
    }

    // Where the model cannot be sure of a size between a jump and its target, it says nothing.
    void jumpsOverUnknownSizesAreLeftAlone_data()
    {
        QTest::addColumn<QString>("between");
        QTest::newRow("a macro's use") << QStringLiteral("M MACRO\nENDM\nM");
        QTest::newRow("an unknown word") << QStringLiteral("FOO");
        QTest::newRow("ORG") << QStringLiteral("ORG 100H");
        QTest::newRow("a conditional block") << QStringLiteral("IF 0\nENDIF");
        QTest::newRow("an unknown name") << QStringLiteral("MOV AX,UNKNOWN");
        QTest::newRow("a segment") << QStringLiteral("CODE ENDS\nCODE2 SEGMENT");
        QTest::newRow(".386") << QStringLiteral(".386\n.8086");
        QTest::newRow("a DUP of an unknown count") << QStringLiteral("DB K DUP(0)");
    }
    void jumpsOverUnknownSizesAreLeftAlone()
    {
        QFETCH(QString, between);
        const QStringList lines =
            programLines(QStringLiteral("JZ T\nDB 200 DUP(0)\n") + between + QStringLiteral("\nT: NOP"));
        const std::vector<Masm::Diagnostic> found = findings(lines);
        QVERIFY2(found.empty(), qPrintable(describe(found, lines)));
    }

    // The sizes the jump check adds up never exceed what nasm assembles the line to.
    void sizesAreNeverMoreThanNasmWrites_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("nasmLine");
        const auto row = [](const char *line, const char *nasmLine) {
            QTest::newRow(line) << QString::fromUtf8(line) << QString::fromUtf8(nasmLine);
        };
        for (const Masm::RuleExample &e : Masm::ruleExamples())
            if (!*e.code && *e.nasm)
                row(e.masm, e.nasm);
        row("MOV AX,W", "mov ax,[w]");
        row("MOV BX,W", "mov bx,[w]");
        row("MOV W,BX", "mov [w],bx");
        row("MOV AX,1", "mov ax,1");
        row("MOV AL,1", "mov al,1");
        row("MOV BYTE PTR [BX+1000],1", "mov byte [bx+1000],1");
        row("MOV [BP],AX", "mov [bp],ax");
        row("ADD AX,1000", "add ax,1000");
        row("ADD BX,1000", "add bx,1000");
        row("ADD BX,-1", "add bx,-1");
        row("ADD BYTE PTR [SI],1", "add byte [si],1");
        row("ADD WORD PTR [SI+2],300", "add word [si+2],300");
        row("TEST BX,1", "test bx,1");
        row("TEST WORD PTR [DI],1", "test word [di],1");
        row("INC AX", "inc ax");
        row("INC AL", "inc al");
        row("DEC WORD PTR [BX]", "dec word [bx]");
        row("NEG CX", "neg cx");
        row("MUL WORD PTR [BP+SI]", "mul word [bp+si]");
        row("XCHG AX,BX", "xchg ax,bx");
        row("XCHG CX,DX", "xchg cx,dx");
        row("PUSH ES", "push es");
        row("POP WORD PTR [BX]", "pop word [bx]");
        row("LEA SI,[BX+DI+100H]", "lea si,[bx+di+100h]");
        row("LDS SI,[BX]", "lds si,[bx]");
        row("OUT DX,AX", "out dx,ax");
        row("INT 21H", "int 21h");
        row("RET", "ret");
        row("RETF 4", "retf 4");
        row("MOVSB", "movsb");
        row("REP STOSW", "rep stosw");
        row("MOV AX,ES:[BX]", "mov ax,[es:bx]");
        row("MOV AX,DS:[BX]", "mov ax,[ds:bx]");
        row("MOV AX,SS:[BP]", "mov ax,[ss:bp]");
        row("MOV AL,X[SI]", "mov al,[x+si]");
        row("AAM", "aam");
        row("CBW", "cbw");
        row("JMP BX", "jmp bx");
        row("CALL WORD PTR [BX]", "call word [bx]");
        row("SAR BYTE PTR [BX+SI+5],CL", "sar byte [bx+si+5],cl");
        row("DB 'AB',3 DUP(1,2),0", "db 'AB',1,2,1,2,1,2,0");
        row("DW 3 DUP(?)", "dw 0,0,0");
        row("DD 1,2", "dd 1,2");
    }
    void sizesAreNeverMoreThanNasmWrites()
    {
        if (!haveNasm())
            QSKIP("nasm is not installed: apt-get install nasm (build.sh test installs it)");
        QFETCH(QString, line);
        QFETCH(QString, nasmLine);
        // The line measured between two labels, its bytes the difference of their distances from a jump before.
        const QStringList lines = Prologue + QStringList{QStringLiteral("JZ T"), QStringLiteral("DB 125 DUP(0)"), line,
                                                         QStringLiteral("T: NOP")};
        const NasmRun run =
            nasm(NasmPrologue + QStringLiteral("a: ") + nasmLine + QStringLiteral("\nb:") + NasmEpilogue);
        QVERIFY2(run.assembled, qPrintable(run.errors));
        const qsizetype nasmBytes = run.bytes.size() - 3; // x: db 5, w: dw 7
        // The jump reaches +127 or less exactly when the line takes 2 bytes or less; so move the DB until the
        // finding appears, and the line's size the model counts is what that tells.
        int modelBytes = -1;
        QStringList far = lines;
        far[3] = QStringLiteral("DB 200 DUP(0)");
        for (int fill = 127; fill >= 0 && !findings(far).empty(); --fill) {
            QStringList probe = lines;
            probe[3] = QStringLiteral("DB %1 DUP(0)").arg(fill);
            if (findings(probe).empty()) {
                modelBytes = 127 - fill;
                break;
            }
        }
        // -1: the model does not know the size (the jump is never judged); otherwise never above nasm's.
        QVERIFY2(modelBytes == -1 || modelBytes <= nasmBytes,
                 qPrintable(QStringLiteral("model %1, nasm %2").arg(modelBytes).arg(nasmBytes)));
    }

    // After any edit, the findings are those of a fresh check of the edited text, with the lines kept in the checker
    // or read from a line source (as the language server gives them).
    void editsGiveTheFindingsOfAFreshCheck_data()
    {
        QTest::addColumn<bool>("lineSource");
        QTest::newRow("lines kept") << false;
        QTest::newRow("line source") << true;
    }
    void editsGiveTheFindingsOfAFreshCheck()
    {
        QFETCH(bool, lineSource);
        QStringList text = editedProgram();
        const QStringList pool = {
            QStringLiteral("  PUSHA"),
            QStringLiteral("  MOV AL,300"),
            QStringLiteral("COMMENT *"),
            QStringLiteral("*"),
            QStringLiteral("IF 0"),
            QStringLiteral("ENDIF"),
            QStringLiteral(".186"),
            QStringLiteral(".8086"),
            QStringLiteral("N EQU 300"),
            QStringLiteral("X DW 5"),
            QStringLiteral("X DB 5"),
            QStringLiteral("  DB 60 DUP(0)"),
            QStringLiteral("  DB 30 DUP(0)"),
            QStringLiteral("  MOV AX,1"),
            QStringLiteral("AGAIN:"),
            QStringLiteral("FAR1:"),
            QStringLiteral("  JZ AGAIN"),
            QStringLiteral("  LOOP FAR1"),
            QStringLiteral("M MACRO"),
            QStringLiteral("ENDM"),
            QStringLiteral("  MOV AX,X"),
            QStringLiteral("  INC [BX]"),
            QStringLiteral(""),
            QStringLiteral("  MOV DS,DATA"),
            QStringLiteral("  END"),
            QStringLiteral("; MOV AL,300"),
            QStringLiteral("  MOV AL,N"),
            QStringLiteral("B EQU N/2"),
            QStringLiteral("  MOV AL,B"),
            QStringLiteral("  MOV BX，AL"),
            QStringLiteral("INCLUDE DEFS.INC"),
            QStringLiteral("  REP X"),
            QStringLiteral("  MOV AX"),
            QStringLiteral("  DB B DUP(0)"),
            QStringLiteral("PUSHA MACRO"),
            QStringLiteral("  JMP SHORT AGAIN"),
            QStringLiteral("ARR DW 300 DUP(?)"),
            QStringLiteral("  MOV AL,SIZE ARR"),
        };
        // The source answers for the text as edited; a line asked for outside it is counted.
        int outside = 0;
        const auto source = [&](qsizetype line) {
            if (line < 0 || line >= text.size()) {
                ++outside;
                return QStringView();
            }
            return QStringView(text.at(line));
        };
        auto kept = lineSource ? std::make_unique<Masm::Checker>(source) : std::make_unique<Masm::Checker>();
        Masm::Checker &checker = *kept;
        if (lineSource) {
            checker.replaceLines(0, 0, text.size());
        } else {
            QList<QStringView> views;
            for (const QString &line : text)
                views.append(line);
            checker.replaceLines(0, 0, views);
        }
        QRandomGenerator random(20261214);
        int stepsWithFindings = 0;
        int jumpFindings = 0;
        for (int step = 0; step < 2000; ++step) {
            // Now and then the whole text anew, so that the edits do not end in a text that is all one open block.
            if (step % 40 == 39) {
                const qsizetype all = text.size();
                text = editedProgram();
                QList<QStringView> again;
                for (const QString &line : text)
                    again.append(line);
                if (lineSource)
                    checker.replaceLines(0, all, text.size());
                else
                    checker.replaceLines(0, all, again);
            }
            const qsizetype first = random.bounded(int(text.size()) + 1);
            const qsizetype removed = random.bounded(std::min<int>(3, int(text.size() - first) + 1));
            QStringList inserted;
            const int count = random.bounded(3);
            for (int k = 0; k < count; ++k) {
                // Half of them bytes that move the short jumps' targets, half anything.
                static const QStringList bytes = {QStringLiteral("  DB 30 DUP(0)"), QStringLiteral("  MOV AX,1"),
                                                  QStringLiteral("  NOP")};
                QString line = random.bounded(2) ? bytes[random.bounded(int(bytes.size()))]
                                                 : pool[random.bounded(int(pool.size()))];
                // Now and then one character changed in a line, as typing does.
                if (random.bounded(3) == 0 && !line.isEmpty())
                    line.insert(random.bounded(int(line.size()) + 1), QChar(u"A0 ,;*"[random.bounded(6)]));
                inserted << line;
            }
            text.remove(first, removed);
            for (int k = 0; k < inserted.size(); ++k)
                text.insert(first + k, inserted[k]);
            QList<QStringView> insertedViews;
            for (const QString &line : inserted)
                insertedViews.append(line);
            // Through the source, half the edits as the server sends them (a count), half with the lines given.
            if (lineSource && step % 2)
                checker.replaceLines(first, removed, inserted.size());
            else
                checker.replaceLines(first, removed, insertedViews);
            QCOMPARE(checker.lineCount(), text.size());
            QCOMPARE(outside, 0);
            const std::vector<Masm::Diagnostic> fresh = findings(text);
            const std::vector<Masm::Diagnostic> &now = checker.diagnostics();
            stepsWithFindings += fresh.empty() ? 0 : 1;
            for (const Masm::Diagnostic &d : fresh)
                jumpFindings += d.code == u"jump-range" ? 1 : 0;
            QVERIFY2(describe(now, text) == describe(fresh, text),
                     qPrintable(QStringLiteral("step %1: kept %2\nfresh %3\n%4")
                                    .arg(step)
                                    .arg(describe(now, text), describe(fresh, text), text.join(u'\n'))));
        }
        // The edits met findings, short jumps' among them.
        QVERIFY2(
            stepsWithFindings > 600 && jumpFindings > 10,
            qPrintable(
                QStringLiteral("%1 steps with findings, %2 jump findings").arg(stepsWithFindings).arg(jumpFindings)));
    }

    // Edits whose effect reaches other lines, through a line source: the findings after are a fresh check's, and
    // what they should be.
    void editsReachTheLinesTheyConcern_data()
    {
        QTest::addColumn<QStringList>("program");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char *name, QStringList program, int first, int removed, QStringList inserted,
                            QStringList expected) {
            QTest::newRow(name) << program << first << removed << inserted << expected;
        };
        row("an equate's new value reaches its use", {"N EQU 200", "  MOV AL,N"}, 0, 1, {"N EQU 300"},
            {"1 immediate-range"});
        row("an equate worked out from it too", {"N EQU 100", "B EQU N*2", "  MOV AL,B"}, 0, 1, {"N EQU 200"},
            {"2 immediate-range"});
        row("a variable's new type reaches its use", {"X DB 5", "  MOV AX,X"}, 0, 1, {"X DW 5"}, {});
        row(".186 allows what follows", {"  PUSHA", "  SHL AX,4"}, 0, 0, {".186"}, {});
        row(".186 taken away", {".186", "  PUSHA"}, 0, 1, {}, {"0 cpu-instruction"});
        row("a jump's target moved out of reach", {"L: NOP", "  DB 100 DUP(0)", "  JNZ L"}, 1, 0, {"  DB 30 DUP(0)"},
            {"3 jump-range"});
        row("a jump's target line taken away", {"  JNZ L", "  DB 200 DUP(0)", "L: NOP"}, 2, 1, {"  NOP"}, {});
        row("a jump's target defined", {"  JNZ L", "  DB 200 DUP(0)", "K: NOP"}, 2, 1, {"L: NOP"}, {"0 jump-range"});
        row("a name of an EXTRN list changes its type", {"EXTRN A:BYTE, B:WORD", "  MOV AX,B"}, 0, 1,
            {"EXTRN A:BYTE, B:BYTE"}, {"1 size-mismatch"});
        row("a jump over 300 bytes", {"  JNZ L", "  DB 100 DUP(0)", "L: NOP"}, 1, 1, {"  DB 300 DUP(0)"},
            {"0 jump-range"});
        row("a COMMENT block over the rest", {"  PUSHA", "  MOV AL,300"}, 0, 0, {"COMMENT *"}, {});
        row("the COMMENT block closed", {"COMMENT *", "  PUSHA", "  MOV AL,300"}, 1, 0, {"*"},
            {"2 cpu-instruction", "3 immediate-range"});
    }
    void editsReachTheLinesTheyConcern()
    {
        QFETCH(QStringList, program);
        QFETCH(int, first);
        QFETCH(int, removed);
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, expected);
        QStringList text = program;
        Masm::Checker checker([&](qsizetype line) { return QStringView(text.at(line)); });
        checker.replaceLines(0, 0, text.size());
        const std::vector<Masm::Diagnostic> before = checker.diagnostics();
        text.remove(first, removed);
        for (qsizetype k = 0; k < inserted.size(); ++k)
            text.insert(first + k, inserted[k]);
        checker.replaceLines(first, removed, inserted.size());
        QCOMPARE(describe(checker.diagnostics(), text), describe(findings(text), text));
        QStringList found;
        for (const Masm::Diagnostic &d : checker.diagnostics())
            found << QStringLiteral("%1 %2").arg(d.line).arg(d.code);
        QCOMPARE(found, expected);
        QVERIFY(describe(before, program) != describe(checker.diagnostics(), text));
    }

    // A one-character edit in a long program reads its line and the short jumps around it again, not the program.
    void anEditReadsOnlyTheLinesItConcerns()
    {
        QStringList text = {QStringLiteral("L: NOP")};
        for (int k = 0; k < 2000; ++k)
            text << QStringLiteral("  MOV AX,%1").arg(k % 7);
        text << QStringLiteral("  LOOP L");
        int reads = 0;
        Masm::Checker checker([&](qsizetype line) {
            ++reads;
            return QStringView(text.at(line));
        });
        checker.replaceLines(0, 0, text.size());
        QCOMPARE(checker.diagnostics().size(), std::size_t(1)); // the LOOP's target is 6,000 bytes back
        reads = 0;
        text[1000] = QStringLiteral("  MOV AX,8");
        checker.replaceLines(1000, 1, 1);
        QCOMPARE(checker.diagnostics().size(), std::size_t(1));
        // The edited line, parsed and checked; the LOOP's line, whose span holds it.
        QVERIFY2(reads <= 4, qPrintable(QString::number(reads)));
    }

    void operandPlaces_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<int>("operand");
        QTest::newRow("after the mnemonic") << QStringLiteral("MOV ") << 4 << QStringLiteral("MOV") << 0;
        QTest::newRow("in the first operand") << QStringLiteral("mov ax,bx") << 5 << QStringLiteral("MOV") << 0;
        QTest::newRow("after the comma") << QStringLiteral("mov ax,bx") << 7 << QStringLiteral("MOV") << 1;
        QTest::newRow("a comma in brackets") << QStringLiteral("MOV [BX],AX") << 7 << QStringLiteral("MOV") << 0;
        QTest::newRow("after a label and REP")
            << QStringLiteral("L: REPNE SCASB ") << 15 << QStringLiteral("SCASB") << 0;
        QTest::newRow("in the mnemonic") << QStringLiteral("MOV AX,1") << 2 << QString() << -1;
        QTest::newRow("in the comment") << QStringLiteral("MOV AX,1 ; x,y") << 13 << QString() << -1;
        QTest::newRow("a directive") << QStringLiteral("X DB 1,2") << 7 << QString() << -1;
        QTest::newRow("a name spelled like a mnemonic") << QStringLiteral("PUSH DW 1") << 8 << QString() << -1;
        QTest::newRow("IMUL's third") << QStringLiteral("IMUL AX,BX,") << 11 << QStringLiteral("IMUL") << 2;
    }
    void operandPlaces()
    {
        QFETCH(QString, line);
        QFETCH(int, offset);
        QFETCH(QString, mnemonic);
        QFETCH(int, operand);
        const std::optional<Masm::OperandPlace> place = Masm::operandAt(line, offset);
        if (mnemonic.isEmpty()) {
            QVERIFY(!place);
            return;
        }
        QVERIFY(place);
        QCOMPARE(place->mnemonic, mnemonic);
        QCOMPARE(place->operand, operand);
    }

    // Every rule has rows that find it.
    void everyRuleHasItsRows()
    {
        std::map<QString, int> rows;
        for (const Masm::RuleExample &e : Masm::ruleExamples())
            ++rows[QString::fromLatin1(e.code)];
        for (const QString &code : Masm::ruleCodes())
            if (code != u"jump-range")
                QVERIFY2(rows[code] > 0, qPrintable(code));
    }
};

QTEST_GUILESS_MAIN(tst_masm)
#include "tst_masm.moc"
