// The terminal look-ups of the real program, run with no display and an environment of PATH alone.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <dlfcn.h>

#include "LookupFixture.h"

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

QString lineFeeds(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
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
        const QString folded = text.normalized(QString::NormalizationForm_KC);
        for (const QString &line : lines) {
            const QString key = line.section(u'\t', 0, 0);
            const int entry = InstructionTable::entryFor(key);
            QVERIFY2(entry != 0, qPrintable(line));
            const frmListSearch &window = frmListSearch::instance();
            const QString format = window.descriptionField(InstructionTable::formatField(entry));
            const QString explanation = window.descriptionField(InstructionTable::explanationField(entry));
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
        for (const char *option : {"--print", "--find", "--list", "--help", "--version"})
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.err, QString());
        QVERIFY2(QRegularExpression(QStringLiteral("^kestrava \\d+\\.\\d+\\.\\d+\\n$")).match(version.out).hasMatch(),
                 qPrintable(version.out));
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
        QTest::newRow("two mnemonics for the window")
            << QStringList{"MOV", "JNZ"} << "kestrava: one mnemonic at a time";
        QTest::newRow("a word the window does not take")
            << QStringList{QStringLiteral("除法")}
            << QStringLiteral("kestrava: not a mnemonic: 除法 (--find looks for a text)");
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

    // The window's own start still needs a display, and says so, as it did before there were options.
    void aMnemonicForTheWindowStillNeedsADisplay()
    {
        const Run result = run({QStringLiteral("MOV")});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.startsWith(QLatin1String("kestrava needs a graphical display")), qPrintable(result.err));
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
