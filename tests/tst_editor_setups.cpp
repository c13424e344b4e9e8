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
