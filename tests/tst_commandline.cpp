// The terminal look-ups of the real program, run with no display and an environment of PATH alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <csignal>
#include <dlfcn.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "LookupFixture.h"
#include "SanitizerSettings.h"
#include "WindowStart.h"
#include "XServer.h"
#include "core/masm/Check.h"
#include "core/text/Escaping.h"

using namespace LookupFixture;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with the given arguments, or through `sh -c script` (the program is "$0") where raw bytes
// must reach it.
Run run(const QStringList &arguments, const QString &script = {})
{
    QProcess process;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    process.setProcessEnvironment(withSanitizerSettings(environment));
    const QString binary = qEnvironmentVariable("KESTRAVA_BINARY");
    if (script.isEmpty())
        process.start(binary, arguments);
    else
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, binary});
    process.waitForFinished(30000);
    Run result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The program through `sh -c 'script'` with its standard output a pipe that nobody reads any more, and SIGPIPE
// ignored or not: what the shell's script writes on stderr.
QString runIntoAClosedPipe(const QString &script, bool sigpipeIgnored)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return QStringLiteral("no pipe");
    ::close(ends[0]);
    QProcess process;
    process.setProcessEnvironment(withSanitizerSettings(QProcessEnvironment()));
    process.setChildProcessModifier([&ends, sigpipeIgnored] {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        std::signal(SIGPIPE, sigpipeIgnored ? SIG_IGN : SIG_DFL);
    });
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, qEnvironmentVariable("KESTRAVA_BINARY")});
    ::close(ends[1]);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardError());
}

QString lineFeeds(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The processes that run with this environment variable's value, as /proc shows them: those a start left behind.
QStringList processesWith(const QByteArray &variable)
{
    QStringList found;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &id : ids) {
        QFile environment(QStringLiteral("/proc/%1/environ").arg(id));
        if (!environment.open(QIODevice::ReadOnly) || !environment.readAll().split('\0').contains(variable))
            continue;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(id));
        if (command.open(QIODevice::ReadOnly))
            found << id + u' ' + QString::fromLocal8Bit(command.readAll().replace('\0', ' '));
    }
    return found;
}

// The findings the checker draws on a text, as --check prints them for the file: the reference written apart from
// the program's printing, the line split at LF (an end's CR dropped), the column counted in code points from 1.
QString findingsFor(const QString &name, const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    if (lines.constFirst().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);
    QList<QStringView> views;
    for (const QString &line : lines)
        views.append(line);
    Masm::Checker checker;
    checker.replaceLines(0, 0, views);
    QString expected;
    for (const Masm::Diagnostic &finding : checker.diagnostics()) {
        const QString before = lines[finding.line].left(finding.start);
        expected += QStringLiteral("%1:%2:%3: 错误: %4 [%5]\n")
                        .arg(name)
                        .arg(finding.line + 1)
                        .arg(before.toUcs4().size() + 1)
                        .arg(finding.message, finding.code);
    }
    return expected;
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private:
    // What the window's panes show for a typed mnemonic: the name and format above, then the explanation.
    QString panesFor(const QString &typed)
    {
        frmListSearch &window = freshWindow();
        window.txtSearch->setFocus();
        type(window.txtSearch, typed);
        const QString format = lineFeeds(window.Text2->text());
        const QString explanation = lineFeeds(window.Text1->text());
        return explanation.isEmpty() ? format : format + u'\n' + explanation;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("KESTRAVA_BINARY"), "KESTRAVA_BINARY names the program (set by CTest)");
        forms::Runtime::start(*qApp);
    }

    void printShowsTheEntryAsThePanesDo_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("typed");
        QTest::newRow("upper case") << "MOV"
                                    << "MOV";
        QTest::newRow("lower case") << "mov"
                                    << "MOV";
        QTest::newRow("mixed case") << "Mov"
                                    << "MOV";
        QTest::newRow("full width") << QStringLiteral("ｍｏｖ") << "MOV";
        QTest::newRow("full width upper case") << QStringLiteral("ＪＮＺ") << "JNZ";
        QTest::newRow("a synonym: JE") << "JE"
                                       << "JE";
        QTest::newRow("a synonym: JZ") << "jz"
                                       << "JE";
        QTest::newRow("the empty explanation of PUSHF") << "pushf"
                                                        << "PUSHF";
        // What an editor's selection carries around a word is no part of it.
        QTest::newRow("spaces around") << " mov "
                                       << "MOV";
        QTest::newRow("a tab and a line end") << "\tjnz\r\n"
                                              << "JNZ";
        QTest::newRow("ideographic spaces around full width") << QStringLiteral("\u3000ｍｏｖ\u3000") << "MOV";
        // Explicit forms without a key of their own print the entry that covers them.
        for (const char *form : {"LODSB LODS", "lodsw LODS", "stosb STOS", "STOSW STOS", "xlatb XLAT", "retf RET"})
            QTest::newRow(form) << QString::fromLatin1(form).section(u' ', 0, 0)
                                << QString::fromLatin1(form).section(u' ', 1);
        QTest::newRow("an explicit form in full width") << QStringLiteral("ｒｅｔｎ") << "RET";
    }

    void printShowsTheEntryAsThePanesDo()
    {
        QFETCH(QString, argument);
        QFETCH(QString, typed);
        const Run result = run({QStringLiteral("--print"), argument});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(!result.out.contains(u'\r'));
        QCOMPARE(result.out, panesFor(typed));
    }

    // One line on stderr, bounded however long or odd the argument; nothing on stdout.
    void anUnknownMnemonicIsNamedInOneBoundedLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        const QString m40(40, u'M');
        QTest::newRow("a near miss") << QStringList{"--print", "MOVZ"} << QString()
                                     << "kestrava: no instruction MOVZ; did you mean MOV, MOVS, MOVSB, MOVSW?";
        QTest::newRow("lower case, shown as given")
            << QStringList{"--print", "loopx"} << QString()
            << "kestrava: no instruction loopx; did you mean LOOP, LOOPE, LOOPNE, LOOPNZ, LOOPZ?";
        QTest::newRow("one letter in common: ten and more")
            << QStringList{"--print", "JX"} << QString()
            << QStringLiteral(
                   "kestrava: no instruction JX; did you mean JA, JAE, JB, JBE, JC, JE, JG, JGE, JL, JLE, …?");
        QTest::newRow("nothing in common")
            << QStringList{"--print", "QQ"} << QString() << "kestrava: no instruction QQ";
        QTest::newRow("a DOS function without a text")
            << QStringList{"--print", "int 21h 0ch"} << QString()
            << "kestrava: no instruction int 21h 0ch; did you mean INT, INTO?";
        QTest::newRow("an interrupt without texts") << QStringList{"--print", "int 22h"} << QString()
                                                    << "kestrava: no instruction int 22h; did you mean INT, INTO?";
        QTest::newRow("empty") << QStringList{"--print", ""} << QString() << "kestrava: no instruction \"\"";
        QTest::newRow("100,000 characters")
            << QStringList{"--print", QString(100000, u'M')} << QString()
            << QStringLiteral("kestrava: no instruction %1…; did you mean MOV, MOVS, MOVSB, MOVSW, MUL?").arg(m40);
        QTest::newRow("bytes that are not UTF-8")
            << QStringList() << R"sh(exec "$0" --print "$(printf 'MO\377\376V\300\200')")sh"
            << "kestrava: no instruction MO\\xff\\xfeV\\xc0\\x80; did you mean MOV, MOVS, MOVSB, MOVSW?";
        QTest::newRow("control characters")
            << QStringList() << R"sh(exec "$0" --print "$(printf 'JZ\033[2J\r\t\001\177\\x')")sh"
            << "kestrava: no instruction JZ\\x1b[2J\\r\\t\\x01\\x7f\\\\x; did you mean JZ?";
        QTest::newRow("a line break and a right-to-left override")
            << QStringList{"--print", QStringLiteral("\u202EMOV\nrm -rf")} << QString()
            << "kestrava: no instruction \\u202eMOV\\nrm -rf";
        // The echo is bounded in bytes, whatever the characters' width in UTF-16 or on the screen.
        QTest::newRow("1,000 characters outside the BMP")
            << QStringList{"--print", QString(1000, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("😀"))}
            << QString()
            << QStringLiteral("kestrava: no instruction %1…").arg(QString(10, u'x').replace(u'x', QStringLiteral("😀")));
        QTest::newRow("Chinese") << QStringList{"--print", QString(100, QChar(0x9664))} << QString()
                                 << QStringLiteral("kestrava: no instruction %1…").arg(QString(13, QChar(0x9664)));
        QTest::newRow("escapes cut whole")
            << QStringList() << R"sh(exec "$0" --print "$(printf 'MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\001')")sh"
            << QStringLiteral("kestrava: no instruction MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM…; did you mean MOV, "
                              "MOVS, MOVSB, MOVSW, MUL?");
    }

    void anUnknownMnemonicIsNamedInOneBoundedLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, script);
        QFETCH(QString, message);
        const Run result = run(arguments, script);
        QCOMPARE(result.err, message + u'\n');
        QCOMPARE(result.out, QString());
        QCOMPARE(result.exitCode, 1);
    }

    // Registers, flags, directives, operators and DOS or BIOS calls answer as mnemonics do: status 0, the entry's
    // heading first, its explanation after, LF line ends.
    void printAnswersTheWordsBesideTheMnemonics_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("heading");
        const QString ax = QStringLiteral(" 通用寄存器 AX(Accumulator,累加器)");
        const QString call09 = QStringLiteral(" DOS功能调用 INT 21H 09H号功能:显示字符串");
        QTest::newRow("a register") << "ax" << ax;
        QTest::newRow("its half, full width") << QStringLiteral("ａｈ") << ax;
        QTest::newRow("a segment register") << "SS" << QStringLiteral(" 段寄存器 SS(Stack Segment,堆栈段寄存器)");
        QTest::newRow("a flag") << "zf" << QStringLiteral(" 状态标志 ZF(Zero Flag,零标志)");
        QTest::newRow("a directive") << "assume" << QStringLiteral(" 段寄存器说明伪指令 ASSUME");
        QTest::newRow("a dotted directive") << " .model " << QStringLiteral(" 存储模式伪指令 .MODEL");
        QTest::newRow("a sign") << "=" << QStringLiteral(" 符号定义伪指令 EQU 和 =");
        QTest::newRow("digits that are a directive") << "dd" << QStringLiteral(" 数据定义伪指令 DB/DW/DD");
        QTest::newRow("an operator") << "Dup" << QStringLiteral(" 重复操作符 DUP");
        QTest::newRow("a call as printed") << "INT 21H 09H" << call09;
        QTest::newRow("a call run together") << "int21h/09" << call09;
        QTest::newRow("a call without INT") << "21h 9" << call09;
        QTest::newRow("a call with a comma") << "21H,09H" << call09;
        QTest::newRow("a call with AH=") << "int 21h ah=4ch"
                                         << QStringLiteral(" DOS功能调用 INT 21H 4CH号功能:带返回码结束程序");
        QTest::newRow("a BIOS call") << "10h 0eh"
                                     << QStringLiteral(" BIOS显示功能 INT 10H 0EH号功能:电传打字机方式显示字符");
        QTest::newRow("an instruction outside the list")
            << "jcxz" << QStringLiteral(" 控制转移指令 JCXZ(Jump if CX is Zero)");
    }

    void printAnswersTheWordsBesideTheMnemonics()
    {
        QFETCH(QString, argument);
        QFETCH(QString, heading);
        const Run result = run({QStringLiteral("--print"), argument});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(!result.out.contains(u'\r'));
        QCOMPARE(result.out.section(u'\n', 0, 0), heading);
        QVERIFY(result.out.contains(QStringLiteral("\n 格式: ")));
        QVERIFY(result.out.contains(QStringLiteral("\n 说明: 1. ")));
        QVERIFY(result.out.endsWith(u'\n'));
    }

    // An interrupt alone lists its functions that have a text, each with its heading, as --find lists mnemonics.
    void printOfAnInterruptListsItsFunctions()
    {
        const Run result = run({QStringLiteral("--print"), QStringLiteral("int 16h")});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QStringLiteral("INT 16H 00H\tBIOS键盘功能 INT 16H 00H号功能:读键\n"
                                            "INT 16H 01H\tBIOS键盘功能 INT 16H 01H号功能:查询键盘状态\n"));
        const Run dos = run({QStringLiteral("--print"), QStringLiteral("21H")});
        QCOMPARE(dos.exitCode, 0);
        QCOMPARE(dos.out.count(u'\n'), 13);
        QVERIFY(dos.out.contains(QStringLiteral("INT 21H 4CH\tDOS功能调用 INT 21H 4CH号功能:带返回码结束程序\n")));
    }

    void findListsTheMnemonicsWhoseTextsContainTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("some");
        QTest::newRow("Chinese") << QStringLiteral("除法")
                                 << QStringList{QStringLiteral("DIV\t除法指令 DIV(Divide)"),
                                                QStringLiteral("IDIV\t除法指令 IDIV(Integer Divide)")};
        QTest::newRow("Latin, any case") << QStringLiteral("integer DIVIDE")
                                         << QStringList{QStringLiteral("IDIV\t除法指令 IDIV(Integer Divide)")};
        QTest::newRow("each synonym on its own line")
            << QStringLiteral("JE/JZ")
            << QStringList{QStringLiteral("JE\t条件转移指令 JE/JZ"), QStringLiteral("JZ\t条件转移指令 JE/JZ")};
        QTest::newRow("full width folded") << QStringLiteral("ＩＮＴＥＧＥＲ ＤＩＶＩＤＥ")
                                           << QStringList{QStringLiteral("IDIV\t除法指令 IDIV(Integer Divide)")};
        QTest::newRow("white space around") << QStringLiteral("\u3000integer divide\n")
                                            << QStringList{QStringLiteral("IDIV\t除法指令 IDIV(Integer Divide)")};
    }

    void findListsTheMnemonicsWhoseTextsContainTheText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, some);
        const Run result = run({QStringLiteral("--find"), text});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.endsWith(u'\n'));
        const QStringList lines = result.out.chopped(1).split(u'\n');
        for (const QString &line : some)
            QVERIFY2(lines.contains(line), qPrintable(line));
        // Each line: a key whose entry's texts hold the text, then the entry's heading.
        const QString folded = text.trimmed().normalized(QString::NormalizationForm_KC);
        for (const QString &line : lines) {
            const QString key = line.section(u'\t', 0, 0);
            const int entry = InstructionTable::entryFor(key);
            QVERIFY2(entry != 0, qPrintable(line));
            const QString format = LookupFixture::descriptionField(InstructionTable::formatField(entry));
            const QString explanation = LookupFixture::descriptionField(InstructionTable::explanationField(entry));
            QVERIFY2(
                (format + explanation).normalized(QString::NormalizationForm_KC).contains(folded, Qt::CaseInsensitive),
                qPrintable(line));
            QCOMPARE(line.section(u'\t', 1), format.section(QLatin1String("\r\n"), 0, 0).trimmed());
        }
    }

    void findWithNoMatchSaysSoAndFails()
    {
        const Run result = run({QStringLiteral("--find"), QStringLiteral("xyzzy")});
        QCOMPARE(result.out, QString());
        QCOMPARE(result.err, QStringLiteral("kestrava: no instruction text contains xyzzy\n"));
        QCOMPARE(result.exitCode, 1);
    }

    void listPrintsTheMnemonicsAsTheListShowsThem()
    {
        const Run result = run({QStringLiteral("--list")});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        const frmListSearch &window = freshWindow();
        QStringList items;
        for (int i = 0; i < window.lstSearch->listCount(); ++i)
            items.append(window.lstSearch->list(i));
        QCOMPARE(items.size(), 116);
        QCOMPARE(result.out, items.join(u'\n') + u'\n');
    }

    void helpAndVersionGoToStdout()
    {
        const Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QCOMPARE(help.err, QString());
        QVERIFY(help.out.startsWith(QLatin1String("Usage: kestrava [options] [MNEMONIC]\n")));
        QVERIFY(help.out.contains(QLatin1String("--print <WORD>")));
        QVERIFY(help.out.contains(QLatin1String("a DOS or BIOS call")));
        for (const char *option : {"--print", "--find", "--list", "--check", "--help", "--version"})
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.err, QString());
        QVERIFY2(QRegularExpression(QStringLiteral("^kestrava \\d+\\.\\d+\\.\\d+\\n$")).match(version.out).hasMatch(),
                 qPrintable(version.out));
    }

    // An answer that cannot be written is a failure: one line on stderr, status 1, whatever the answer was.
    void anOutputThatFailsIsReported_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        const QString full = QStringLiteral("kestrava: cannot write to standard output: No space left on device\n");
        const QString closed = QStringLiteral("kestrava: cannot write to standard output: Bad file descriptor\n");
        for (const char *arguments : {"--print mov", "--list", "--help", "--version", "--find '除法'"}) {
            QTest::addRow("%s into a full disk", arguments) << arguments << ">/dev/full" << full;
            QTest::addRow("%s with stdout closed", arguments) << arguments << ">&-" << closed;
        }
        // A not-found answer writes nothing: its status and line stay what they are.
        QTest::newRow("an unknown mnemonic, stdout closed") << "--print QQ"
                                                            << ">&-"
                                                            << "kestrava: no instruction QQ\n";
    }

    void anOutputThatFailsIsReported()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, output);
        QFETCH(QString, error);
        const Run result = run({}, QStringLiteral("exec \"$0\" %1 %2").arg(arguments, output));
        QCOMPARE(result.err, error);
        QCOMPARE(result.exitCode, 1);
    }

    // As command-line tools do: killed by SIGPIPE (status 141 in the shell), or where SIGPIPE is ignored, a quiet
    // end with a non-zero status.
    void aReaderThatGoesAwayEndsTheOutputQuietly()
    {
        const QString script = QStringLiteral("\"$0\" --list; echo \"status $?\" >&2");
        QCOMPARE(runIntoAClosedPipe(script, false), QStringLiteral("status 141\n"));
        QCOMPARE(runIntoAClosedPipe(script, true), QStringLiteral("status 1\n"));
    }

    // Each finding on one line of stdout as compilers write them, whatever the file's encoding and line ends;
    // status 1 with a finding, 0 without.
    void checkPrintsEachFindingAsCompilersDo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("status");
        // MOV BX,AL: registers of two sizes (nasm: "invalid combination of opcode and operands").
        const QString program = QStringLiteral("CODE SEGMENT\n"
                                               "ASSUME CS:CODE\n"
                                               "START:\tMOV\tAX, BX\n"
                                               "\tMOV\tBX, AL\t; 高位\n"
                                               "MSG\tDB\t'中文字符串$', 13, 10\n"
                                               "\tPUSH\tAL\n"
                                               "CODE ENDS\n"
                                               "END START");
        QTest::newRow("UTF-8, LF") << program << "UTF-8" << 1;
        QTest::newRow("UTF-8, CR LF") << QString(program).replace(u'\n', QLatin1String("\r\n")) << "UTF-8" << 1;
        QTest::newRow("UTF-8 with a BOM, LF at the end") << QChar(0xFEFF) + program + u'\n' << "UTF-8" << 1;
        QTest::newRow("GBK, CR LF") << QString(program).replace(u'\n', QLatin1String("\r\n")) << "GB18030" << 1;
        QTest::newRow("a right program") << QStringLiteral("MOV AX, BX ; 正确\nINT 21H\n") << "GB18030" << 0;
        QTest::newRow("empty") << QString() << "UTF-8" << 0;
    }

    void checkPrintsEachFindingAsCompilersDo()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        QFETCH(int, status);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString name = folder.filePath(QStringLiteral("程序 1.asm"));
        QFile file(name);
        QStringEncoder encoder(encoding.toLatin1().constData());
        QVERIFY(encoder.isValid());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(encoder.encode(text));
        file.close();
        const Run result = run({QStringLiteral("--check"), name});
        QCOMPARE(result.err, QString());
        const QString expected = findingsFor(name, text);
        QCOMPARE(result.out, expected);
        QCOMPARE(expected.isEmpty(), status == 0);
        QCOMPARE(result.exitCode, status);
    }

    // A file that cannot be read is one line on stderr, its name escaped, and status 2; the other files are still
    // checked.
    void checkNamesAFileItCannotRead_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << R"sh(exec "$0" --check missing.asm)sh"
                                 << "kestrava: cannot read missing.asm: No such file or directory\n";
        QTest::newRow("a folder") << R"sh(exec "$0" --check .)sh"
                                  << "kestrava: cannot read .: Is a directory\n";
        QTest::newRow("unreadable bytes in its name")
            << R"sh(exec "$0" --check "$(printf 'a\033[2J\377.asm')")sh"
            << "kestrava: cannot read a\\x1b[2J\\xff.asm: No such file or directory\n";
        QTest::newRow("neither UTF-8 nor GBK")
            << R"sh(printf 'MOV AX, BX\n\200\377\n' > b.asm; exec "$0" --check b.asm)sh"
            << "kestrava: cannot read b.asm: neither UTF-8 nor GBK\n";
        QTest::newRow("one missing among right files")
            << R"sh(printf 'MOV AX, BX\n' > a.asm; exec "$0" --check a.asm missing.asm a.asm)sh"
            << "kestrava: cannot read missing.asm: No such file or directory\n";
        QTest::newRow("too large") << R"sh(head -c 17000000 /dev/zero > z.asm; exec "$0" --check z.asm)sh"
                                   << "kestrava: cannot read z.asm: larger than 16 MiB\n";
    }

    void checkNamesAFileItCannotRead()
    {
        QFETCH(QString, script);
        QFETCH(QString, error);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Run result = run({}, QStringLiteral("cd '%1' && ").arg(folder.path()) + script);
        QCOMPARE(result.err, error);
        QCOMPARE(result.out, QString());
        QCOMPARE(result.exitCode, 2);
    }

    // A name in bytes that are not UTF-8 still opens the file; findings show it escaped.
    void checkOpensAFileNamedInAnyBytes()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Run result = run({}, QStringLiteral("cd '%1' && name=\"$(printf 'a\\377\\033.asm')\" && "
                                                  "printf 'PUSH AL\\n' > \"$name\" && exec \"$0\" --check \"$name\"")
                                       .arg(folder.path()));
        QCOMPARE(result.err, QString());
        const QString expected = findingsFor(QStringLiteral("a\\xff\\x1b.asm"), QStringLiteral("PUSH AL\n"));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(result.out, expected);
        QCOMPARE(result.exitCode, 1);
    }

    // A finding in one file and a file not read: both said, and the worse status.
    void checkGoesOnPastAFileItCannotRead()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Run result = run({}, QStringLiteral("cd '%1' && printf 'PUSH AL\\n' > a.asm && "
                                                  "exec \"$0\" --check missing.asm a.asm")
                                       .arg(folder.path()));
        QCOMPARE(result.err, QStringLiteral("kestrava: cannot read missing.asm: No such file or directory\n"));
        QCOMPARE(result.out, findingsFor(QStringLiteral("a.asm"), QStringLiteral("PUSH AL\n")));
        QVERIFY(!result.out.isEmpty());
        QCOMPARE(result.exitCode, 2);
    }

    // Status 2, one line saying what is wrong, then the usage, all on stderr.
    void mistakesPrintTheUsageAndEndWithStatusTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << "kestrava: unknown option --bogus";
        QTest::newRow("an unknown short option") << QStringList{"-x"} << "kestrava: unknown option -x";
        QTest::newRow("a long unknown option")
            << QStringList{QStringLiteral("--") + QString(100000, u'x')}
            << QStringLiteral("kestrava: unknown option --%1…").arg(QString(40, u'x'));
        QTest::newRow("--print without its mnemonic")
            << QStringList{"--print"} << "kestrava: Missing value after '--print'.";
        QTest::newRow("two modes") << QStringList{"--print", "MOV", "--list"}
                                   << "kestrava: one of --print, --find, --list or a mnemonic at a time";
        QTest::newRow("--print twice") << QStringList{"--print", "MOV", "--print", "JNZ"}
                                       << "kestrava: one of --print, --find, --list or a mnemonic at a time";
        QTest::newRow("--print and a mnemonic") << QStringList{"--print", "MOV", "JNZ"}
                                                << "kestrava: one of --print, --find, --list or a mnemonic at a time";
        QTest::newRow("--find nothing") << QStringList{"--find", ""} << "kestrava: --find needs a text to look for";
        QTest::newRow("--find white space")
            << QStringList{"--find", QStringLiteral(" \u3000\n")} << "kestrava: --find needs a text to look for";
        QTest::newRow("white space for the window")
            << QStringList{" "} << QStringLiteral("kestrava: not a mnemonic: \"\" (--find looks for a text)");
        QTest::newRow("two mnemonics for the window")
            << QStringList{"MOV", "JNZ"} << "kestrava: one mnemonic at a time";
        QTest::newRow("a word the window does not take")
            << QStringList{QStringLiteral("除法")}
            << QStringLiteral("kestrava: not a mnemonic: 除法 (--find looks for a text)");
        QTest::newRow("-display without its value") << QStringList{"-display"} << "kestrava: -display needs a value";
        QTest::newRow("-platform without its value")
            << QStringList{"JNZ", "-platform"} << "kestrava: -platform needs a value";
        QTest::newRow("--check without a file") << QStringList{"--check"} << "kestrava: --check needs a file to check";
        QTest::newRow("--check with --print")
            << QStringList{"--check", "a.asm", "--print", "MOV"} << "kestrava: --check takes files alone";
        QTest::newRow("--check with --lsp") << QStringList{"--check", "a.asm", "--lsp"} << "kestrava: --lsp goes alone";
        QTest::newRow("100,000 characters for the window")
            << QStringList{QString(100000, u'J')}
            << QStringLiteral("kestrava: not a mnemonic: %1… (--find looks for a text)").arg(QString(40, u'J'));
    }

    void mistakesPrintTheUsageAndEndWithStatusTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const Run result = run(arguments);
        QCOMPARE(result.out, QString());
        QCOMPARE(result.err.section(u'\n', 0, 0), firstLine);
        QVERIFY(result.err.contains(QLatin1String("\n\nUsage: kestrava [options] [MNEMONIC]\n")));
        QCOMPARE(result.exitCode, 2);
    }

    // The window's own start still needs a display, and says so, pointing at the look-up that needs none.
    void aMnemonicForTheWindowStillNeedsADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("printed");
        QTest::newRow("a mnemonic") << QStringList{"MOV"} << "MOV";
        QTest::newRow("one with white space around") << QStringList{" jnz\n"} << "jnz";
        QTest::newRow("none") << QStringList() << "MNEMONIC";
    }

    void aMnemonicForTheWindowStillNeedsADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, printed);
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.startsWith(QLatin1String("kestrava needs a graphical display")), qPrintable(result.err));
        QVERIFY2(result.err.endsWith(
                     QStringLiteral("; in a terminal, \"kestrava --print %1\" prints the entry.\n").arg(printed)),
                 qPrintable(result.err));
        QCOMPARE(result.err.count(u'\n'), 1);
    }

    // A display that is named but not there (no server on it): the program's one sentence, naming it, and none of
    // Qt's lines about the platform that could not connect.
    void aDisplayThatIsNotThereIsOneLine_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("display");
        QTest::newRow("DISPLAY") << R"sh(DISPLAY=:9999 exec "$0" JNZ)sh"
                                 << ":9999";
        QTest::newRow("-display") << R"sh(exec "$0" -display :9999 JNZ)sh"
                                  << ":9999";
        QTest::newRow("Wayland") << R"sh(QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=nowhere exec "$0" JNZ)sh"
                                 << "nowhere";
    }

    void aDisplayThatIsNotThereIsOneLine()
    {
        QFETCH(QString, script);
        QFETCH(QString, display);
        const QTemporaryDir runtime;
        const Run result = run({}, QStringLiteral("export XDG_RUNTIME_DIR='%1'; ").arg(runtime.path()) + script);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
        QCOMPARE(result.err,
                 QStringLiteral("kestrava cannot open display %1 for its window: run it on a desktop, or under a "
                                "virtual one with \"xvfb-run -a kestrava\"; in a terminal, \"kestrava --print JNZ\" "
                                "prints the entry.\n")
                     .arg(display));
    }

    // Qt repeats these values in its start-up warnings; they reach the terminal escaped, each line bounded.
    void qtsMessagesReachTheTerminalEscaped_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shown");
        QTest::newRow("-display") << R"sh(exec "$0" -display "$(printf 'X\033]0;title\007\033[2J')")sh"
                                  << "display X\\x1b]0;title\\x07\\x1b[2J";
        QTest::newRow("DISPLAY") << R"sh(DISPLAY="$(printf ':\033[31m\302\233')" exec "$0")sh"
                                 << "display :\\x1b[31m\\u009b";
        QTest::newRow("-platform") << R"sh(exec "$0" -platform "$(printf 'x\033[2J')")sh"
                                   << "plugin \"x\\x1b[2j\"";
        QTest::newRow("-style")
            << R"sh(KESTRAVA_EXIT_AFTER_FIRST_FRAME=1 exec "$0" -platform offscreen -style "$(printf '\033[2J')")sh"
            << "style override '\\x1b[2J'";
        QTest::newRow("a long -display") << R"sh(exec "$0" -display "$(head -c 100000 /dev/zero | tr '\0' x)")sh"
                                         << "display xxxx";
    }

    void qtsMessagesReachTheTerminalEscaped()
    {
        QFETCH(QString, script);
        QFETCH(QString, shown);
        const QTemporaryDir runtime;
        const Run result = run({}, QStringLiteral("export XDG_RUNTIME_DIR='%1'; ").arg(runtime.path()) + script);
        QVERIFY2(result.err.contains(shown), qPrintable(result.err));
        const QStringList lines = result.err.split(u'\n');
        for (const QString &line : lines) {
            QVERIFY2(line.toUtf8().size() <= Escaping::MaxMessageLine + 3, qPrintable(line.left(100)));
            for (const QChar c : line)
                QVERIFY2(c == u'\t' || (c.isPrint() && c.unicode() != 0x7F), qPrintable(line));
        }
    }

    // Qt's own -display and -platform name the display where DISPLAY does not; the hand-over socket is that
    // display's, so a second start with the same option hands its word over and ends.
    void qtsDisplayOptionsStandForTheEnvironment()
    {
        const XServer server(false);
        QVERIFY2(server.isRunning(), "Xvfb could not be started");
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        const auto start = [&environment](const QStringList &arguments, bool firstFrameEnds) {
            auto *process = new QProcess;
            QProcessEnvironment own = environment;
            if (firstFrameEnds)
                own.insert(QStringLiteral("KESTRAVA_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
            process->setProcessEnvironment(withSanitizerSettings(own));
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(qEnvironmentVariable("KESTRAVA_BINARY"), arguments);
            return std::unique_ptr<QProcess>(process);
        };
        const auto endsWell = [](QProcess &process) {
            return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
                   process.exitCode() == 0;
        };
        for (const QStringList &arguments :
             {QStringList{"-display", server.display(), "JNZ"}, QStringList{"--platform", "offscreen", "JNZ"}}) {
            const std::unique_ptr<QProcess> alone = start(arguments, true);
            QVERIFY2(endsWell(*alone), qPrintable(arguments.join(u' ')));
        }
        const std::unique_ptr<QProcess> window = start({QStringLiteral("-display"), server.display()}, false);
        QVERIFY(QTest::qWaitFor(
            [&runtime] {
                return !QDir(runtime.path()).entryList({QStringLiteral("kestrava*")}, QDir::System).isEmpty();
            },
            20000));
        const std::unique_ptr<QProcess> second =
            start({QStringLiteral("-display"), server.display(), QStringLiteral("MOV")}, false);
        const bool handedOver = endsWell(*second);
        window->terminate();
        window->waitForFinished();
        QVERIFY(handedOver);
    }

    // A desktop without a session bus: the window starts none (libdbus's dbus-launch, which would outlive it until
    // the X server ends), leaves no process behind, and writes nothing into the home folder.
    void aWindowWithoutASessionBusLeavesNothingBehind()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty())
            QSKIP("dbus-launch, which libdbus starts a bus with, is not installed (package dbus-x11)");
        const XServer server(false);
        QVERIFY2(server.isRunning(), "Xvfb could not be started");
        QTemporaryDir home;
        QTemporaryDir runtime;
        QVERIFY(home.isValid() && runtime.isValid());
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("DISPLAY"), server.display());
        environment.insert(QStringLiteral("KESTRAVA_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        QProcess window;
        window.setProcessEnvironment(withSanitizerSettings(environment));
        window.start(qEnvironmentVariable("KESTRAVA_BINARY"), {QStringLiteral("JNZ")});
        QVERIFY(window.waitForFinished(30000));
        QCOMPARE(window.exitCode(), 0);
        const QStringList left = processesWith("HOME=" + home.path().toLocal8Bit());
        for (const QString &process : left)
            ::kill(process.section(u' ', 0, 0).toInt(), SIGTERM);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
        const QStringList written =
            QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY2(written.isEmpty(), qPrintable(written.join(u' ')));
    }

    // The module is looked for beside the program's own file as the kernel names it: a symbolic link stands for
    // the real program, whose module it loads; a hard link is the program under another name, in its own folder,
    // where the module beside it is the one looked for.
    void theModuleIsTheOneBesideTheProgramsOwnFile_data()
    {
        QTest::addColumn<bool>("symbolic");
        QTest::newRow("a symbolic link to the program") << true;
        QTest::newRow("a hard link to the program") << false;
    }

    void theModuleIsTheOneBesideTheProgramsOwnFile()
    {
        QFETCH(bool, symbolic);
        const QString binary = qEnvironmentVariable("KESTRAVA_BINARY");
        // In the build tree, so that a hard link stays on the program's file system.
        const QTemporaryDir folder(QFileInfo(binary).dir().filePath(QStringLiteral("link-XXXXXX")));
        QVERIFY(folder.isValid());
        const QString program = folder.filePath(QStringLiteral("kestrava"));
        if (symbolic)
            QVERIFY(QFile::link(binary, program));
        else
            QCOMPARE(::link(QFile::encodeName(binary).constData(), QFile::encodeName(program).constData()), 0);
        QFile decoy(folder.filePath(QStringLiteral("kestrava-window.so")));
        QVERIFY(decoy.open(QIODevice::WriteOnly));
        decoy.write("not a library\n");
        decoy.close();
        QProcess process;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KESTRAVA_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        process.setProcessEnvironment(withSanitizerSettings(environment));
        process.start(program, {QStringLiteral("MOV")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QString error = QString::fromUtf8(process.readAllStandardError());
        if (symbolic) {
            QVERIFY2(process.exitCode() == 0, qPrintable(error));
        } else {
            QCOMPARE(process.exitCode(), 1);
            QVERIFY2(error.contains(decoy.fileName() + QLatin1String(": not a library")), qPrintable(error));
        }
    }

    // The window lies in a module beside the program (in the build tree); a copy of the program without a sound
    // one says so in one line and ends with status 1: it never crashes on the module (SIGSEGV, SIGBUS), never waits
    // on it, and calls nothing in a module of another interface.
    void aMissingOrBrokenWindowModuleIsOneLine_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QString() << QStringLiteral("No such file or directory");
        QTest::newRow("not a library") << QStringLiteral("text") << QStringLiteral("not a library");
        QTest::newRow("empty") << QStringLiteral("empty") << QStringLiteral("empty");
        QTest::newRow("cut short") << QStringLiteral("half") << QStringLiteral("cut short or damaged");
        QTest::newRow("a FIFO") << QStringLiteral("fifo") << QStringLiteral("a FIFO, not a library");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("a folder, not a library");
        QTest::newRow("a device") << QStringLiteral("/dev/zero") << QStringLiteral("not a regular file");
        QTest::newRow("a library without the interface")
            << QStringLiteral("Qt Core") << QStringLiteral("no kestrava_window_interface");
        QTest::newRow("the entry point before the interface")
            << QStringLiteral("bad_window_old_entry.so") << QStringLiteral("no kestrava_window_interface");
        QTest::newRow("the interface's name on a function")
            << QStringLiteral("bad_window_function.so")
            << QStringLiteral("a kestrava_window_interface of another kind");
        QTest::newRow("another interface version") << QStringLiteral("bad_window_other_version.so")
                                                   << QStringLiteral("interface version 2, this program needs 1");
    }

    void aMissingOrBrokenWindowModuleIsOneLine()
    {
        QFETCH(QString, module);
        QFETCH(QString, reason);
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString program = folder.filePath(QStringLiteral("kestrava"));
        QVERIFY(QFile::copy(qEnvironmentVariable("KESTRAVA_BINARY"), program));
        const QString modulePath = folder.filePath(QStringLiteral("kestrava-window.so"));
        if (module == QLatin1String("text")) {
            QFile file(modulePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x1b[2J not a library\n");
        } else if (module == QLatin1String("empty")) {
            QFile file(modulePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (module == QLatin1String("half")) {
            // The program's own module, its first 16 KiB: the headers are there, the parts they name to be loaded
            // are not (the debugging sections at its end could go without harm).
            QFile whole(QFileInfo(qEnvironmentVariable("KESTRAVA_BINARY"))
                            .dir()
                            .filePath(QStringLiteral("kestrava-window.so")));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            QFile half(modulePath);
            QVERIFY(half.open(QIODevice::WriteOnly));
            half.write(whole.read(16384));
        } else if (module == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(modulePath).constData(), 0600), 0);
        } else if (module == QLatin1String("folder")) {
            QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("kestrava-window.so")));
        } else if (module.startsWith(u'/')) {
            QVERIFY(QFile::link(module, modulePath));
        } else if (module == QLatin1String("Qt Core")) {
            Dl_info info{};
            QVERIFY(::dladdr(reinterpret_cast<void *>(&qVersion), &info) != 0 && info.dli_fname);
            QVERIFY(QFile::link(QString::fromLocal8Bit(info.dli_fname), modulePath));
        } else if (!module.isEmpty()) {
            QVERIFY(QFile::copy(QDir(qEnvironmentVariable("KESTRAVA_BAD_MODULES")).filePath(module), modulePath));
        }
        QProcess process;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        // A display Qt would open, without a session to hand over to: the window is what the start needs.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(withSanitizerSettings(environment));
        process.start(program, {QStringLiteral("MOV")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        const QString error = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(error.startsWith(QLatin1String("kestrava: cannot load the window: ")), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("kestrava-window.so: ") + reason), qPrintable(error));
        // What can be done from here: the look-up in the terminal, or the program where it is installed.
        QVERIFY2(error.contains(QLatin1String("where it was built or installed")) &&
                     error.contains(QLatin1String("\"kestrava --print MOV\" works from here")),
                 qPrintable(error));
        QCOMPARE(error.count(u'\n'), 1);
        QVERIFY2(!error.contains(QChar(0x1b)), qPrintable(error));
    }
};

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
