// The terminal look-ups of the real program, run with no display and an environment of PATH alone.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <csignal>
#include <dlfcn.h>
#include <memory>
#include <unistd.h>

#include "LookupFixture.h"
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
    process.setProcessEnvironment(environment);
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
    process.setProcessEnvironment(QProcessEnvironment());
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
            process->setProcessEnvironment(own);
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

    // The window lies in a module beside the program (in the build tree); a copy of the program without a sound
    // one says so in one line and ends with status 1.
    void aMissingOrBrokenWindowModuleIsOneLine_data()
    {
        QTest::addColumn<QString>("module");
        QTest::newRow("missing") << QString();
        QTest::newRow("not a library") << QStringLiteral("text");
        QTest::newRow("a library without the entry point") << QStringLiteral("Qt Core");
    }

    void aMissingOrBrokenWindowModuleIsOneLine()
    {
        QFETCH(QString, module);
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString program = folder.filePath(QStringLiteral("kestrava"));
        QVERIFY(QFile::copy(qEnvironmentVariable("KESTRAVA_BINARY"), program));
        const QString modulePath = folder.filePath(QStringLiteral("kestrava-window.so"));
        if (module == QLatin1String("text")) {
            QFile file(modulePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x1b[2J not a library\n");
        } else if (module == QLatin1String("Qt Core")) {
            Dl_info info{};
            QVERIFY(::dladdr(reinterpret_cast<void *>(&qVersion), &info) != 0 && info.dli_fname);
            QVERIFY(QFile::link(QString::fromLocal8Bit(info.dli_fname), modulePath));
        }
        QProcess process;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        // A display Qt would open, without a session to hand over to: the window is what the start needs.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(program, {QStringLiteral("MOV")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        const QString error = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(error.startsWith(QLatin1String("kestrava: cannot load the window: ")), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("kestrava-window.so")), qPrintable(error));
        QCOMPARE(error.count(u'\n'), 1);
        QVERIFY2(!error.contains(QChar(0x1b)), qPrintable(error));
    }
};

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
