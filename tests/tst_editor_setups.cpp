// The editor set-ups of docs/editors.md, as written there, in the real editors from an empty configuration, each in
// a terminal of its own (tmux): a key on a mnemonic shows its entry, or hands the mnemonic to the window.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

constexpr int Wait = 20000; // milliseconds

// The code blocks of one language in docs/editors.md, joined: the set-up exactly as a reader copies it.
QString setUp(const QString &language)
{
    QFile file(qEnvironmentVariable("KESTRAVA_SOURCE_DIR") + QStringLiteral("/docs/editors.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression block(QStringLiteral("```%1\\n(.*?)```").arg(language),
                                   QRegularExpression::DotMatchesEverythingOption);
    QString text;
    for (auto it = block.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
        text += it.next().captured(1);
    return text;
}

// The code blocks of one language under one heading of docs/editors.md, down to the next heading.
QString sectionSetUp(const QString &heading, const QString &language)
{
    QFile file(qEnvironmentVariable("KESTRAVA_SOURCE_DIR") + QStringLiteral("/docs/editors.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(u'\n' + heading + u'\n');
    if (start < 0)
        return {};
    const QRegularExpression nextHeading(QStringLiteral("\n#+ "));
    const qsizetype end = text.indexOf(nextHeading, start + heading.size() + 1);
    const QString section = text.mid(start, end < 0 ? -1 : end - start);
    const QRegularExpression block(QStringLiteral("```%1\\n(.*?)```").arg(language),
                                   QRegularExpression::DotMatchesEverythingOption);
    QString blocks;
    for (auto it = block.globalMatch(section); it.hasNext();)
        blocks += it.next().captured(1);
    return blocks;
}

bool write(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// A tmux server of its own, one window of 100 × 40 running the command, in a home of its own where `kestrava` is
// the real program behind a script that notes each command line in ~/kestrava.log.
class Terminal
{
public:
    explicit Terminal(const QTemporaryDir &home) : m_home(home.path())
    {
        const QString bin = m_home + QStringLiteral("/bin");
        write(bin + QStringLiteral("/kestrava"),
              QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$HOME/kestrava.log\"\n"
                             "exec '%1' \"$@\"\n")
                  .arg(qEnvironmentVariable("KESTRAVA_BINARY")));
        QFile::setPermissions(bin + QStringLiteral("/kestrava"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment.insert(QStringLiteral("HOME"), m_home);
        m_environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        m_environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        m_environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
        write(m_home + QStringLiteral("/test.asm"), QStringLiteral("jnz done\nmov ax, bx\n"));
    }

    ~Terminal() { tmux({QStringLiteral("kill-server")}); }

    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    bool start(const QStringList &command)
    {
        return tmux(QStringList{QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"),
                                QStringLiteral("100"), QStringLiteral("-y"), QStringLiteral("40"),
                                QStringLiteral("--")} +
                    command)
            .has_value();
    }

    void press(const QStringList &keys) { tmux(QStringList{QStringLiteral("send-keys")} + keys); }

    QString screen() { return tmux({QStringLiteral("capture-pane"), QStringLiteral("-p")}).value_or(QString()); }

    bool shows(const QString &text)
    {
        return QTest::qWaitFor([&] { return screen().contains(text); }, Wait);
    }

    // The text as a word of its own, between white space.
    bool showsWord(const QString &word)
    {
        const QRegularExpression alone(QStringLiteral("(?<!\\S)%1(?!\\S)").arg(QRegularExpression::escape(word)));
        return QTest::qWaitFor([&] { return alone.match(screen()).hasMatch(); }, Wait);
    }

    // Once the commands the editor started have ended: until then the terminal, not the editor, takes the keys, and
    // echoes them wherever its cursor stands.
    bool settled()
    {
        const QString editor =
            tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("#{pane_pid}")})
                .value_or(QString())
                .trimmed();
        const auto childless = [children = QStringLiteral("/proc/%1/task/%1/children").arg(editor)] {
            QFile file(children);
            return file.open(QIODevice::ReadOnly) && file.readAll().trimmed().isEmpty();
        };
        return !editor.isEmpty() && QTest::qWaitFor(childless, Wait);
    }

    // The command lines the editor started kestrava with, once it has started it `count` times.
    QStringList started(int count)
    {
        QStringList lines;
        [[maybe_unused]] const bool all = QTest::qWaitFor(
            [&] {
                QFile log(m_home + QStringLiteral("/kestrava.log"));
                lines = log.open(QIODevice::ReadOnly)
                            ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
                            : QStringList();
                return lines.size() >= count;
            },
            Wait);
        return lines;
    }

private:
    std::optional<QString> tmux(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_home);
        process.start(QStringLiteral("tmux"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("-f"), QStringLiteral("/dev/null"),
                                  QStringLiteral("-S"), m_home + QStringLiteral("/tmux")} +
                          arguments);
        if (!process.waitForFinished(Wait) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString m_home;
    QProcessEnvironment m_environment;
};

// A program with two mistakes after tabs and spaces, and the places `kestrava --check` gives for them (line and
// column from 1), found in the folder the editor works in.
const QString checked = QStringLiteral("CODE SEGMENT\n"
                                       "\tASSUME\tCS:CODE\n"
                                       "START:\tMOV\tBX, AL\n"
                                       "\tMOV\tAX, BX\n"
                                       "        PUSH    AL\n"
                                       "CODE ENDS\n"
                                       "\tEND\tSTART\n");

QList<QPair<int, int>> findings(const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(qEnvironmentVariable("KESTRAVA_BINARY"), {QStringLiteral("--check"), QStringLiteral("check.asm")});
    process.waitForFinished();
    QList<QPair<int, int>> places;
    const QRegularExpression finding(QStringLiteral("^check\\.asm:(\\d+):(\\d+): 错误: "));
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = finding.match(line);
        if (match.hasMatch())
            places.append({match.captured(1).toInt(), match.captured(2).toInt()});
    }
    return places;
}

// The set-up under the heading written as the editor's configuration in the home, with the checked program beside
// it: the places --check gives for the program, none where the set-up is missing.
QList<QPair<int, int>> prepareCheck(const QTemporaryDir &home, const QString &heading, const QString &language,
                                    const QString &configuration)
{
    const QString setUp = sectionSetUp(heading, language);
    if (!setUp.contains(QLatin1String("--check")) || !write(home.filePath(configuration), setUp) ||
        !write(home.filePath(QStringLiteral("check.asm")), checked))
        return {};
    return findings(home.path());
}

// The first line of the entry, as `kestrava --print` writes it.
QString heading(const QString &mnemonic)
{
    QProcess process;
    process.start(qEnvironmentVariable("KESTRAVA_BINARY"), {QStringLiteral("--print"), mnemonic});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
}

} // namespace

class EditorsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("KESTRAVA_BINARY"), "KESTRAVA_BINARY names the program (set by CTest)");
        QVERIFY2(!setUp(QStringLiteral("vim")).isEmpty(), "docs/editors.md has a vim block (KESTRAVA_SOURCE_DIR)");
        QVERIFY2(!setUp(QStringLiteral("elisp")).isEmpty(), "docs/editors.md has an elisp block");
        if (QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty())
            QSKIP("tmux is not installed (package tmux)");
    }

    // K on a mnemonic prints its entry; \k hands the mnemonic to the window and leaves the editor's screen drawn.
    void vimAndNeovimLookUpTheWordUnderTheCursor_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("configuration");
        QTest::newRow("Vim") << "vim"
                             << ".vimrc";
        QTest::newRow("Neovim") << "nvim"
                                << ".config/nvim/init.vim";
    }

    void vimAndNeovimLookUpTheWordUnderTheCursor()
    {
        QFETCH(QString, editor);
        QFETCH(QString, configuration);
        if (QStandardPaths::findExecutable(editor).isEmpty())
            QSKIP(qPrintable(editor + QStringLiteral(" is not installed")));
        QTemporaryDir home;
        Terminal terminal(home);
        QVERIFY(write(home.filePath(configuration), setUp(QStringLiteral("vim"))));
        QVERIFY(terminal.start({editor, QStringLiteral("test.asm")}));
        QVERIFY2(terminal.shows(QStringLiteral("jnz done")), qPrintable(terminal.screen()));

        terminal.press({QStringLiteral("K")});
        QVERIFY2(terminal.shows(heading(QStringLiteral("jnz"))), qPrintable(terminal.screen()));
        QCOMPARE(terminal.started(1), QStringList{QStringLiteral("--print jnz")});
        QVERIFY(terminal.settled());
        terminal.press({QStringLiteral("Enter")});
        QVERIFY2(terminal.shows(QStringLiteral("mov ax, bx")), qPrintable(terminal.screen()));

        terminal.press({QStringLiteral("j"), QStringLiteral("\\"), QStringLiteral("k")});
        QCOMPARE(terminal.started(2).value(1), QStringLiteral("mov"));
        QVERIFY(terminal.settled());
        // Once the editor takes keys again, its text is on the screen, not a blank one.
        terminal.press({QStringLiteral(":echo 'back'"), QStringLiteral("Enter")});
        QVERIFY2(terminal.shows(QStringLiteral("back")), qPrintable(terminal.screen()));
        const QString screen = terminal.screen();
        QVERIFY2(screen.contains(QLatin1String("jnz done")) && screen.contains(QLatin1String("mov ax, bx")),
                 qPrintable(screen));
    }

    // Neovim 0.7.2 with the init.lua of docs/editors.md: K on a mnemonic floats its entry, <C-x><C-o> completes
    // with each mnemonic's heading, through the server, as a user presses them.
    void neovimsKeysReachTheLanguageServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("nvim")).isEmpty())
            QSKIP("nvim is not installed (package neovim)");
        QTemporaryDir home;
        Terminal terminal(home);
        const QString setUpLua = setUp(QStringLiteral("lua"));
        QVERIFY2(!setUpLua.isEmpty(), "docs/editors.md has a lua block");
        QVERIFY(write(home.filePath(QStringLiteral(".config/nvim/init.lua")), setUpLua));
        QVERIFY(terminal.start({QStringLiteral("nvim"), QStringLiteral("test.asm")}));
        QVERIFY2(terminal.shows(QStringLiteral("jnz done")), qPrintable(terminal.screen()));
        // Until the server has answered `initialize` the buffer is not attached, and K is still Neovim's own.
        const QString attached = QStringLiteral("omnifunc=v:lua.vim.lsp.omnifunc");
        const bool served = QTest::qWaitFor(
            [&] {
                terminal.press({QStringLiteral(":set omnifunc?"), QStringLiteral("Enter")});
                return QTest::qWaitFor([&] { return terminal.screen().contains(attached); }, 500);
            },
            Wait);
        QVERIFY2(served, qPrintable(terminal.screen()));
        QCOMPARE(terminal.started(1), QStringList{QStringLiteral("--lsp")});

        terminal.press({QStringLiteral("K")});
        QVERIFY2(terminal.shows(heading(QStringLiteral("jnz"))), qPrintable(terminal.screen()));
        terminal.press({QStringLiteral("Escape"), QStringLiteral("G"), QStringLiteral("o"), QStringLiteral("mo"),
                        QStringLiteral("C-x"), QStringLiteral("C-o")});
        QVERIFY2(terminal.shows(heading(QStringLiteral("mov"))), qPrintable(terminal.screen()));
        QVERIFY2(terminal.showsWord(QStringLiteral("movsw")), qPrintable(terminal.screen()));
    }

    // The completion in an interactive bash, as readline splits and completes the line.
    void bashCompletesInATerminal_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("line");
        QTest::newRow("mixed case") << "kestrava Jn" << QStringList{"JNA", "JNAE", "JNZ"} << "kestrava JN";
        QTest::newRow("--print=mo") << "kestrava --print=mo" << QStringList{"movsb", "movsw"} << "kestrava --print=mov";
        QTest::newRow("full width, as an input method types")
            << QStringLiteral("kestrava --print ｍｏ") << QStringList{"movs", "movsb", "movsw"}
            << "kestrava --print mov";
        QTest::newRow("the short options") << "kestrava -" << QStringList{"-h", "-v", "--version"} << "kestrava -";
        QTest::newRow("--check") << "kestrava --ch" << QStringList() << "kestrava --check";
        // The terminal's home holds test.asm; the screen shows no space at a line's end.
        QTest::newRow("files after --check")
            << "kestrava --check a.asm te" << QStringList() << "kestrava --check a.asm test.asm";
    }

    void bashCompletesInATerminal()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        QFETCH(QString, line);
        QTemporaryDir home;
        Terminal terminal(home);
        QVERIFY(terminal.start(
            {QStringLiteral("bash"), QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-i")}));
        const QString completion =
            qEnvironmentVariable("KESTRAVA_SOURCE_DIR") + QStringLiteral("/packaging/kestrava.bash-completion");
        terminal.press(
            {QStringLiteral("PS1='> '; source '%1'; echo sourced").arg(completion), QStringLiteral("Enter")});
        QVERIFY2(terminal.shows(QStringLiteral("\nsourced")), qPrintable(terminal.screen()));
        // The first Tab completes what all have in common; the next ones, as readline does, list them.
        terminal.press({typed, QStringLiteral("Tab")});
        QVERIFY2(terminal.shows(QStringLiteral("> ") + line), qPrintable(terminal.screen()));
        terminal.press({QStringLiteral("Tab"), QStringLiteral("Tab")});
        for (const QString &offered : listed)
            QVERIFY2(terminal.showsWord(offered), qPrintable(offered + u'\n' + terminal.screen()));
    }

    // :make fills the quickfix list with --check's findings and lands on the first, :cnext on the next, each at the
    // line and column --check gives.
    void vimsMakeLandsOnEachFinding_data() { vimAndNeovimLookUpTheWordUnderTheCursor_data(); }

    void vimsMakeLandsOnEachFinding()
    {
        QFETCH(QString, editor);
        QFETCH(QString, configuration);
        if (QStandardPaths::findExecutable(editor).isEmpty())
            QSKIP(qPrintable(editor + QStringLiteral(" is not installed")));
        QTemporaryDir home;
        Terminal terminal(home);
        const QList<QPair<int, int>> places =
            prepareCheck(home, QStringLiteral("### Vim and Neovim (tried)"), QStringLiteral("vim"), configuration);
        QVERIFY2(places.size() == 2, "the set-up is in docs/editors.md; --check finds MOV BX, AL and PUSH AL");
        QVERIFY(terminal.start({editor, QStringLiteral("check.asm")}));
        QVERIFY2(terminal.shows(QStringLiteral("PUSH    AL")), qPrintable(terminal.screen()));
        QVERIFY(terminal.settled());

        terminal.press({QStringLiteral(":make"), QStringLiteral("Enter")});
        QVERIFY(terminal.settled());
        // The command's output stays on the screen until a key is pressed.
        terminal.press({QStringLiteral("Enter")});
        for (int i = 0; i < places.size(); ++i) {
            if (i > 0)
                terminal.press({QStringLiteral(":cnext"), QStringLiteral("Enter")});
            terminal.press({QStringLiteral(":echo 'at' line('.') col('.')"), QStringLiteral("Enter")});
            const QString at = QStringLiteral("at %1 %2").arg(places[i].first).arg(places[i].second);
            QVERIFY2(terminal.showsWord(at), qPrintable(at + u'\n' + terminal.screen()));
        }
    }

    // M-x compile runs --check as compile-command; next-error jumps to each finding, at its line and column counted
    // in characters.
    void emacsCompileJumpsToEachFinding()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("emacs")).isEmpty())
            QSKIP("emacs is not installed (package emacs-nox)");
        QTemporaryDir home;
        Terminal terminal(home);
        const QList<QPair<int, int>> places = prepareCheck(home, QStringLiteral("### Emacs (tried)"),
                                                           QStringLiteral("elisp"), QStringLiteral(".emacs.d/init.el"));
        QVERIFY2(places.size() == 2, "the set-up is in docs/editors.md; --check finds MOV BX, AL and PUSH AL");
        QVERIFY(terminal.start({QStringLiteral("emacs"), QStringLiteral("-nw"), QStringLiteral("check.asm")}));
        QVERIFY2(terminal.shows(QStringLiteral("PUSH    AL")), qPrintable(terminal.screen()));

        terminal.press({QStringLiteral("M-x"), QStringLiteral("compile"), QStringLiteral("Enter")});
        QVERIFY2(terminal.shows(QStringLiteral("kestrava --check check.asm")), qPrintable(terminal.screen()));
        terminal.press({QStringLiteral("Enter")});
        QVERIFY2(terminal.shows(QStringLiteral("exited abnormally with code 1")), qPrintable(terminal.screen()));
        for (const auto &[line, column] : places) {
            terminal.press({QStringLiteral("C-x"), QStringLiteral("`")});
            terminal.press({QStringLiteral("M-:"),
                            QStringLiteral("(format \"at %d %d\" (line-number-at-pos) "
                                           "(1+ (- (point) (line-beginning-position))))"),
                            QStringLiteral("Enter")});
            const QString at = QStringLiteral("\"at %1 %2\"").arg(line).arg(column);
            QVERIFY2(terminal.showsWord(at), qPrintable(at + u'\n' + terminal.screen()));
        }
    }

    // C-c k in asm-mode shows the entry of the mnemonic at point.
    void emacsLooksUpTheWordAtPoint()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("emacs")).isEmpty())
            QSKIP("emacs is not installed (package emacs-nox)");
        QTemporaryDir home;
        Terminal terminal(home);
        QVERIFY(write(home.filePath(QStringLiteral(".emacs.d/init.el")), setUp(QStringLiteral("elisp"))));
        QVERIFY(terminal.start({QStringLiteral("emacs"), QStringLiteral("-nw"), QStringLiteral("test.asm")}));
        QVERIFY2(terminal.shows(QStringLiteral("jnz done")), qPrintable(terminal.screen()));
        terminal.press({QStringLiteral("C-c"), QStringLiteral("k")});
        QVERIFY2(terminal.shows(heading(QStringLiteral("jnz"))), qPrintable(terminal.screen()));
        QCOMPARE(terminal.started(1), QStringList{QStringLiteral("--print jnz")});
    }
};

QTEST_GUILESS_MAIN(EditorsTest)
#include "tst_editor_setups.moc"
