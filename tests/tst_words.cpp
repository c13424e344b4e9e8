// Data test of the words beside the mnemonics: the words a course needs, their texts' form, names and facts (nasm).
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "GbkText.h"
#include "core/table/InstructionTable.h"
#include "core/table/Words.h"

Q_DECLARE_METATYPE(Words::Kind)

namespace {

bool isMnemonic(const QString &name)
{
    return InstructionTable::entryFor(name) != 0;
}

// What nasm makes of the line for the 8086: its bytes in hexadecimal, "refused", or empty if nasm cannot be run.
QString nasmBytes(const QString &line)
{
    const QString nasm = QStandardPaths::findExecutable(QStringLiteral("nasm"));
    QTemporaryDir dir;
    if (nasm.isEmpty() || !dir.isValid())
        return {};
    QFile source(dir.filePath(QStringLiteral("t.asm")));
    if (!source.open(QIODevice::WriteOnly))
        return {};
    source.write("cpu 8086\nbits 16\n" + line.toLatin1() + '\n');
    source.close();
    QProcess process;
    // nasm deletes its output file on an error: never /dev/null.
    process.start(nasm, {QStringLiteral("-f"), QStringLiteral("bin"), source.fileName(), QStringLiteral("-o"),
                         dir.filePath(QStringLiteral("t.bin"))});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    if (process.exitCode() != 0)
        return QStringLiteral("refused");
    QFile output(dir.filePath(QStringLiteral("t.bin")));
    return output.open(QIODevice::ReadOnly) ? QString::fromLatin1(output.readAll().toHex().toUpper()) : QString();
}

QString nasmVerdict(const QString &line)
{
    const QString bytes = nasmBytes(line);
    return bytes.isEmpty() || bytes == u"refused" ? bytes : QStringLiteral("accepted");
}

} // namespace

class WordsTest : public QObject
{
    Q_OBJECT

private slots:
    void theDefinitionReadsWithoutAComplaint()
    {
        QFile file(QLatin1String(Words::Texts));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString definition = QString::fromUtf8(file.readAll());
        QVERIFY2(!definition.contains(u'\r'), "kept with LF line ends");
        QStringList errors;
        const std::vector<Words::Word> words = Words::parse(definition, &errors);
        QCOMPARE(errors, QStringList());
        QCOMPARE(words.size(), Words::all().size());
        // What the reader rejects, it names with its line.
        Words::parse(u"stray\n@@ kind X\n@@ 说明\n@@ int 22H 09H\n@@ alias LODS\n", &errors);
        QCOMPARE(errors.size(), 5);
        QVERIFY2(errors.constFirst().startsWith(QLatin1String("line 1: ")), qPrintable(errors.constFirst()));
    }

    void everyWordACourseReadsIsThere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Words::Kind>("kind");
        const auto rows = [](Words::Kind kind, const char *names) {
            for (const QString &name : QString::fromLatin1(names).split(u' '))
                QTest::newRow(qPrintable(name)) << name << kind;
        };
        rows(Words::Kind::Register, "AX AH AL BX BH BL CX CH CL DX DH DL SI DI BP SP CS DS ES SS IP FLAGS");
        rows(Words::Kind::Flag, "CF PF AF ZF SF TF IF DF OF");
        rows(Words::Kind::Directive, "SEGMENT ENDS ASSUME PROC ENDP END DB DW DD EQU = ORG LABEL MACRO ENDM LOCAL "
                                     "INCLUDE .MODEL .CODE .DATA .STACK .STARTUP .EXIT .8086 .186 .286 .386");
        rows(Words::Kind::Operator, "DUP OFFSET SEG PTR BYTE WORD DWORD TYPE LENGTH SIZE");
        rows(Words::Kind::Interrupt, "INT_21H_01H INT_21H_02H INT_21H_06H INT_21H_07H INT_21H_08H INT_21H_09H "
                                     "INT_21H_0AH INT_21H_0BH INT_21H_25H INT_21H_2AH INT_21H_2CH INT_21H_35H "
                                     "INT_21H_4CH INT_10H_00H INT_10H_02H INT_10H_03H INT_10H_06H INT_10H_09H "
                                     "INT_10H_0EH INT_16H_00H INT_16H_01H");
        rows(Words::Kind::Instruction, "JCXZ");
        rows(Words::Kind::Alias, "LODSB LODSW STOSB STOSW XLATB RETF RETN");
    }

    void everyWordACourseReadsIsThere()
    {
        QFETCH(QString, name);
        QFETCH(Words::Kind, kind);
        name.replace(u'_', u' ');
        const Words::Word *word = Words::find(name);
        QVERIFY(word);
        QCOMPARE(word->kind, kind);
        QVERIFY(word->names.contains(name));
        if (kind == Words::Kind::Alias) {
            QVERIFY(isMnemonic(word->target));
            QCOMPARE(word->format, QString());
        } else {
            QVERIFY(!word->format.isEmpty());
            QVERIFY(!word->explanation.isEmpty());
        }
    }

    void theTextsHaveTheFormOfTheInstructionTexts()
    {
        const QRegularExpression point(QStringLiteral("^ {7}(\\d)\\. "));
        for (const Words::Word &word : Words::all()) {
            if (word.kind == Words::Kind::Alias)
                continue;
            const QString where = word.names.constFirst() + QStringLiteral(": ");
            const QStringList format = word.format.chopped(1).split(u'\n');
            QVERIFY2(word.format.endsWith(u'\n'), qPrintable(where + "ends with a line end"));
            QVERIFY2(format.size() >= 6, qPrintable(where + "at least six lines"));
            QVERIFY2(format[0].startsWith(u' ') && !format[0].startsWith(QLatin1String("  ")),
                     qPrintable(where + "heading starts with one space"));
            QVERIFY2(format[0].contains(word.names.constFirst()), qPrintable(where + "heading names the word"));
            for (const QString &name : word.names)
                QVERIFY2(word.format.contains(name), qPrintable(where + "the format names " + name));
            QVERIFY2(format[1].trimmed().isEmpty(), qPrintable(where + "line 2 empty"));
            QVERIFY2(format[2].startsWith(QStringLiteral(" 格式: ")), qPrintable(where + "line 3 is the syntax"));
            QVERIFY2(format[3].startsWith(QLatin1String(" ----")), qPrintable(where + "line 4 is the marker"));
            QVERIFY2(format.contains(QRegularExpression(QStringLiteral(" 功能: \\S.*"))),
                     qPrintable(where + "a function line"));
            QCOMPARE(format.last(), QStringLiteral(" ----"));

            const QStringList explanation = word.explanation.chopped(1).split(u'\n');
            QVERIFY2(explanation[0].startsWith(QStringLiteral(" 说明: 1. ")), qPrintable(where + "numbered points"));
            QVERIFY2(explanation.size() > 1 && explanation[1].startsWith(QLatin1String(" ----")),
                     qPrintable(where + "the marker under the first point"));
            int next = 2;
            for (const QString &line : explanation) {
                const QRegularExpressionMatch match = point.match(line);
                if (match.hasMatch())
                    QVERIFY2(match.captured(1).toInt() == next++, qPrintable(where + "points in order: " + line));
            }
            for (const QString &text : {word.format, word.explanation}) {
                QVERIFY2(encodesInGbk(text), qPrintable(where + "encodes in GBK"));
                QVERIFY2(!text.contains(u'\t') && !text.contains(u'\r'), qPrintable(where + "no tab, no CR"));
                QVERIFY2(!text.contains(QLatin1String("\n\n\n")), qPrintable(where + "no two blank lines"));
                QVERIFY2(!text.trimmed().isEmpty() && !text.endsWith(QLatin1String("\n\n")),
                         qPrintable(where + "does not end with a blank line"));
                for (const char *unfinished : {"TODO", "TBD", "XXX", "FIXME", "@@", "#"})
                    QVERIFY2(!text.contains(QLatin1String(unfinished)), qPrintable(where + "is finished"));
            }
        }
    }

    // Each kind holds the names of its kind, and no name is a mnemonic: the instruction table answers those.
    void theNamesMatchTheirKinds()
    {
        const QSet<QString> registers{"AX", "BX", "CX", "DX", "SI", "DI", "BP",
                                      "SP", "CS", "DS", "ES", "SS", "IP", "FLAGS"};
        const QSet<QString> flags{"CF", "PF", "AF", "ZF", "SF", "TF", "IF", "DF", "OF"};
        const QStringList registerNames = Words::names(Words::Kind::Register);
        const QStringList flagNames = Words::names(Words::Kind::Flag);
        QCOMPARE(QSet<QString>(registerNames.cbegin(), registerNames.cend()), registers);
        QCOMPARE(QSet<QString>(flagNames.cbegin(), flagNames.cend()), flags);
        const QRegularExpression call(QStringLiteral("^INT (10|16|21)H [0-9A-F]{2}H$"));
        const QRegularExpression directive(QStringLiteral("^(\\.?[A-Z][A-Z0-9]*|\\.[0-9]{3,4}|=)$"));
        QSet<QString> seen;
        for (const Words::Word &word : Words::all()) {
            for (const QString &name : word.names) {
                QVERIFY2(!seen.contains(name), qPrintable(name + " names one word"));
                seen.insert(name);
                QVERIFY2(!isMnemonic(name), qPrintable(name + " is no mnemonic"));
                QCOMPARE(Words::find(name), &word);
                switch (word.kind) {
                case Words::Kind::Register:
                    QVERIFY2(QRegularExpression(QStringLiteral("^([ABCD][XHL]|[SD]I|[BS]P|[CDES]S|IP|FLAGS)$"))
                                 .match(name)
                                 .hasMatch(),
                             qPrintable(name));
                    if (name.size() == 2 && (name.endsWith(u'H') || name.endsWith(u'L')))
                        QVERIFY2(word.names.constFirst() == name.left(1) + u'X', qPrintable(name + " is a half"));
                    break;
                case Words::Kind::Interrupt:
                    QVERIFY2(call.match(name).hasMatch(), qPrintable(name));
                    break;
                case Words::Kind::Alias:
                    QVERIFY2(name.startsWith(word.target.left(3)), qPrintable(name + " spells " + word.target));
                    break;
                case Words::Kind::Flag:
                    QVERIFY2(flags.contains(name), qPrintable(name));
                    break;
                default:
                    QVERIFY2(directive.match(name).hasMatch(), qPrintable(name));
                }
            }
        }
    }

    // The bash completion offers after --print the words that are one word on a command line: all but the calls
    // (they hold a space) and "=" (bash splits a word there).
    void theBashCompletionOffersTheWords()
    {
        QFile file(qEnvironmentVariable("KESTRAVA_TESTS_DIR") +
                   QStringLiteral("/../packaging/kestrava.bash-completion"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        const qsizetype start = script.indexOf(QLatin1String("others=\""));
        QVERIFY(start > 0);
        const qsizetype end = script.indexOf(u'"', start + 8);
        const QStringList offered = script.mid(start + 8, end - start - 8)
                                        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QStringList expected;
        for (const Words::Word &word : Words::all()) {
            if (word.kind != Words::Kind::Interrupt)
                expected += word.names;
        }
        expected.removeAll(QStringLiteral("="));
        QCOMPARE(offered, expected);
    }

    void aCallIsNamedInAnyOfItsSpellings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("the form printed") << "INT 21H 09H"
                                          << "INT 21H 09H";
        QTest::newRow("lower case, one digit") << "int 21h 9"
                                               << "INT 21H 09H";
        QTest::newRow("run together with a slash") << "int21h/09"
                                                   << "INT 21H 09H";
        QTest::newRow("without INT") << "21h 9"
                                     << "INT 21H 09H";
        QTest::newRow("a comma") << "21H,09H"
                                 << "INT 21H 09H";
        QTest::newRow("AH=") << "int 21h, ah=4ch"
                             << "INT 21H 4CH";
        QTest::newRow("the H joins") << "21H0AH"
                                     << "INT 21H 0AH";
        QTest::newRow("full width") << QStringLiteral("ＩＮＴ　２１Ｈ　０ＡＨ") << "INT 21H 0AH";
        QTest::newRow("white space around") << "\t int 10h 0eh\n"
                                            << "INT 10H 0EH";
        QTest::newRow("C's hexadecimal") << "int 0x21, ah=0x4c"
                                         << "INT 21H 4CH";
        QTest::newRow("BIOS keyboard") << "16h,1"
                                       << "INT 16H 01H";
        QTest::newRow("words that look like digits stay words") << "dd"
                                                                << "DD";
        QTest::newRow("a flag that looks like digits") << "af"
                                                       << "AF";
        QTest::newRow("another interrupt") << "int 22h 09h" << QString();
        QTest::newRow("a function past FFH") << "21h 100h" << QString();
        QTest::newRow("no separator") << "2109" << QString();
    }

    void aCallIsNamedInAnyOfItsSpellings()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        const Words::Word *word = Words::find(text);
        if (name.isEmpty()) {
            QVERIFY(!word);
            return;
        }
        QCOMPARE(Words::normalizedName(text), name);
        QVERIFY2(word && word->names.contains(name), qPrintable(text));
    }

    void anInterruptAloneGivesItsFunctions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("INT 21H") << "int 21h"
                                 << "INT 21H 01H" << 13;
        QTest::newRow("without INT") << "10H"
                                     << "INT 10H 00H" << 6;
        QTest::newRow("without H, full width") << QStringLiteral("ＩＮＴ　１６") << "INT 16H 00H" << 2;
        QTest::newRow("another interrupt") << "int 22h" << QString() << 0;
        QTest::newRow("digits alone are a word") << "dd" << QString() << 0;
        QTest::newRow("a call is no interrupt") << "int 21h 09h" << QString() << 0;
    }

    void anInterruptAloneGivesItsFunctions()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(int, count);
        const std::vector<const Words::Word *> functions = Words::functionsOf(text);
        QCOMPARE(int(functions.size()), count);
        if (count > 0)
            QCOMPARE(functions.front()->names.constFirst(), first);
        for (const Words::Word *function : functions)
            QVERIFY(function->names.constFirst().startsWith(first.left(8)));
    }

    // Facts a student relies on, in the words that carry them.
    void theTextsSayWhatAStudentReliesOn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fact");
        QTest::newRow("4CH ends with AL as the return code") << "INT 21H 4CH" << QStringLiteral("AL＝返回码");
        QTest::newRow("09H's string ends with '$'") << "INT 21H 09H" << QStringLiteral("以'$'(24H)结束");
        QTest::newRow("09H takes DS:DX") << "INT 21H 09H" << QStringLiteral("DS:DX＝字符串的首地址");
        QTest::newRow("0AH's first byte counts the CR")
            << "INT 21H 0AH" << QStringLiteral("最多能容纳的字符数(包括回车");
        QTest::newRow("0AH's second byte does not") << "INT 21H 0AH" << QStringLiteral("实际读入的字符数(不包括回车)");
        QTest::newRow("01H answers in AL") << "INT 21H 01H" << QStringLiteral("出口:AL＝读到的字符");
        QTest::newRow("02H takes DL") << "INT 21H 02H" << QStringLiteral("DL＝要显示的字符");
        QTest::newRow("06H's DL=0FFH reads") << "INT 21H 06H" << QStringLiteral("DL＝0FFH时读键盘");
        QTest::newRow("35H answers in ES:BX") << "INT 21H 35H" << QStringLiteral("出口:ES:BX");
        QTest::newRow("25H takes DS:DX") << "INT 21H 25H" << QStringLiteral("DS:DX＝中断服务程序的入口地址");
        QTest::newRow("2AH's year in CX") << "INT 21H 2AH" << QStringLiteral("CX＝年");
        QTest::newRow("2CH's hour in CH") << "INT 21H 2CH" << QStringLiteral("CH＝时");
        QTest::newRow("10H 02H: DH row, DL column") << "INT 10H 02H" << QStringLiteral("DH＝行号,DL＝列号");
        QTest::newRow("10H 06H: AL 0 clears") << "INT 10H 06H" << QStringLiteral("AL＝上卷行数(0表示清除整个窗口)");
        QTest::newRow("16H 01H: ZF=1 no key") << "INT 16H 01H" << QStringLiteral("ZF＝1表示没有按键");
        QTest::newRow("BP defaults to SS") << "BP" << QStringLiteral("默认段寄存器为SS");
        QTest::newRow("CX counts LOOP") << "CX" << QStringLiteral("LOOP");
        QTest::newRow("CL counts shifts") << "CX" << QStringLiteral("大于1时必须先放入CL");
        QTest::newRow("DI's strings are in ES") << "DI" << QStringLiteral("ES:DI");
        QTest::newRow("SI's strings are in DS") << "SI" << QStringLiteral("DS:SI");
        QTest::newRow("DX holds the port") << "DX" << QStringLiteral("端口地址");
        QTest::newRow("DX holds the high word") << "DX" << QStringLiteral("DX:AX");
        QTest::newRow("DS is not loaded for the program") << "DS" << QStringLiteral("DS和ES指向程序段前缀PSP");
        QTest::newRow("ASSUME loads nothing") << "ASSUME" << QStringLiteral("也不给段寄存器装入值");
        QTest::newRow("DF=0 counts up") << "DF" << QStringLiteral("DF＝0时增加");
        QTest::newRow("PF looks at the low byte") << "PF" << QStringLiteral("低8位");
        QTest::newRow("LENGTH of a string is 1") << "LENGTH" << QStringLiteral("LENGTH和SIZE都是1");
        QTest::newRow("EQU cannot be redefined") << "EQU" << QStringLiteral("EQU定义的数值符号不能重新定义");
        QTest::newRow(".STACK's default") << ".STACK" << QStringLiteral("省略时为1024字节");
        QTest::newRow("DW stores the low byte first") << "DW" << QStringLiteral("DW 1234H存为34H,12H");
    }

    void theTextsSayWhatAStudentReliesOn()
    {
        QFETCH(QString, name);
        QFETCH(QString, fact);
        const Words::Word *word = Words::find(name);
        QVERIFY(word);
        QVERIFY2(Words::text(*word).contains(fact), qPrintable(Words::text(*word)));
    }

    // What the texts show as legal or illegal on the 8086, nasm with "cpu 8086" agrees with.
    void theTextsAgreeWithAnAssembler_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("[BX]") << "BX"
                              << "MOV AX,[BX]"
                              << "accepted";
        QTest::newRow("[BX+SI+2]") << "BX"
                                   << "MOV AL,[BX+SI+2]"
                                   << "accepted";
        QTest::newRow("[CX]") << "BX"
                              << "MOV AX,[CX]"
                              << "refused";
        QTest::newRow("[DX]") << "DX"
                              << "MOV AX,[DX]"
                              << "refused";
        QTest::newRow("[SI+DI]") << "SI"
                                 << "MOV AX,[SI+DI]"
                                 << "refused";
        QTest::newRow("[SP]") << "SP"
                              << "MOV AX,[SP]"
                              << "refused";
        QTest::newRow("shift by CL") << "CX"
                                     << "SHL AX,CL"
                                     << "accepted";
        QTest::newRow("shift by 4") << "CX"
                                    << "SHL AX,4"
                                    << "refused";
        QTest::newRow("a port in DX") << "DX"
                                      << "IN AL,DX"
                                      << "accepted";
        QTest::newRow("an operand without a size") << "PTR"
                                                   << "INC [BX]"
                                                   << "refused";
        QTest::newRow("a size from PTR") << "PTR"
                                         << "INC WORD PTR [SI]"
                                         << "accepted";
        QTest::newRow("an immediate shift count, from the 80186 on") << ".186"
                                                                     << "SHL AX,3"
                                                                     << "refused";
        QTest::newRow("a parameter above BP") << "BP"
                                              << "MOV AX,[BP+4]"
                                              << "accepted";
        QTest::newRow("a data segment override on BP") << "BP"
                                                       << "MOV AX,DS:[BP]"
                                                       << "accepted";
    }

    void theTextsAgreeWithAnAssembler()
    {
        QFETCH(QString, name);
        QFETCH(QString, line);
        QFETCH(QString, verdict);
        const Words::Word *word = Words::find(name);
        QVERIFY(word);
        QVERIFY2(Words::text(*word).contains(line), qPrintable(line));
        // nasm writes PTR and a segment override its own way; the instruction is the same.
        QString nasmLine = line;
        nasmLine.remove(QLatin1String(" PTR"));
        nasmLine.replace(QLatin1String("DS:[BP]"), QLatin1String("[DS:BP]"));
        const QString said = nasmVerdict(nasmLine);
        if (said.isEmpty())
            QSKIP("nasm is not installed");
        QCOMPARE(said, verdict);
    }

    // The encodings the texts speak of are nasm's.
    void theTextsEncodingsAreAnAssemblers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("the accumulator's short form") << "AX"
                                                      << "ADD AL,5" << QStringLiteral("ADD AL,5只有两个字节") << "0405";
        QTest::newRow("another register's") << "AX"
                                            << "ADD BL,5" << QStringLiteral("ADD BL,5要三个字节") << "80C305";
        QTest::newRow("[BP] with a displacement of 0") << "BP"
                                                       << "MOV AX,[BP]" << QStringLiteral("按[BP+0]汇编") << "8B4600";
        QTest::newRow("a word, low byte first") << "DW"
                                                << "DW 1234H" << QStringLiteral("DW 1234H存为34H,12H") << "3412";
        QTest::newRow("a doubleword") << "DD"
                                      << "DD 12345678H" << QStringLiteral("存为78H,56H,34H,12H") << "78563412";
    }

    void theTextsEncodingsAreAnAssemblers()
    {
        QFETCH(QString, name);
        QFETCH(QString, line);
        QFETCH(QString, said);
        QFETCH(QString, bytes);
        const Words::Word *word = Words::find(name);
        QVERIFY(word);
        QVERIFY2(Words::text(*word).contains(said), qPrintable(said));
        const QString assembled = nasmBytes(line);
        if (assembled.isEmpty())
            QSKIP("nasm is not installed");
        QCOMPARE(assembled, bytes);
    }
};

QTEST_GUILESS_MAIN(WordsTest)
#include "tst_words.moc"
