// Real editors as clients of `kestrava --lsp`: Neovim's built-in client and Emacs with eglot ask for hover and
// show the findings the server pushes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

void editors()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("script");
    QTest::newRow("Neovim") << "nvim"
                            << "client.lua";
    QTest::newRow("Emacs with eglot") << "emacs"
                                      << "client.el";
}

// Runs the editor on a file of the given text with its script from tests/editors/, asking it for hover or the
// diagnostics, and gives back what the script wrote; fails the test (or skips it, where the editor is missing)
// otherwise.
std::optional<QString> edited(const QString &program, const QString &script, const QString &ask, const QByteArray &text)
{
    const QString path = QStandardPaths::findExecutable(program);
    const bool emacs = program == QLatin1StringView("emacs");
    const QString scripts = qEnvironmentVariable("KESTRAVA_TESTS_DIR") + QStringLiteral("/editors/");
    const QStringList arguments = emacs ? QStringList{"--batch", "-Q", "-l", scripts + script}
                                        : QStringList{"--headless", "--clean", "-u", scripts + script};
    if (path.isEmpty()) {
        QTest::qSkip(qPrintable(program + QStringLiteral(" is not installed (Debian: neovim, emacs-nox)")), __FILE__,
                     __LINE__);
        return std::nullopt;
    }
    if (emacs && QDir(QStringLiteral("/usr/share/emacs/site-lisp/elpa"))
                     .entryList({QStringLiteral("eglot-*")}, QDir::Dirs)
                     .isEmpty()) {
        QTest::qSkip("eglot is not installed (Debian: elpa-eglot)", __FILE__, __LINE__);
        return std::nullopt;
    }
    QString received;
    [&] {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString source = home.filePath(QStringLiteral("hello.asm"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        const QString result = home.filePath(QStringLiteral("result.txt"));

        QProcess editor;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
        environment.insert(QStringLiteral("KESTRAVA_BINARY"), qEnvironmentVariable("KESTRAVA_BINARY"));
        environment.insert(QStringLiteral("KESTRAVA_SOURCE"), source);
        environment.insert(QStringLiteral("KESTRAVA_RESULT"), result);
        environment.insert(QStringLiteral("KESTRAVA_ASK"), ask);
        editor.setProcessEnvironment(environment);
        editor.setWorkingDirectory(home.path());
        editor.setStandardInputFile(QProcess::nullDevice());
        editor.start(path, arguments);
        QVERIFY(editor.waitForStarted());
        if (!editor.waitForFinished(120000)) {
            editor.kill();
            editor.waitForFinished();
            QFAIL("the editor did not end within two minutes");
        }
        QFile answer(result);
        QVERIFY2(answer.open(QIODevice::ReadOnly), editor.readAllStandardError().constData());
        received = QString::fromUtf8(answer.readAll());
        QVERIFY2(editor.exitStatus() == QProcess::NormalExit && editor.exitCode() == 0, qPrintable(received));
    }();
    if (QTest::currentTestFailed())
        return std::nullopt;
    return received;
}

} // namespace

class EditorsTest : public QObject
{
    Q_OBJECT

private slots:
    void hoverAndCompletionReachTheEditor_data() { editors(); }

    void hoverAndCompletionReachTheEditor()
    {
        QFETCH(QString, program);
        QFETCH(QString, script);
        const std::optional<QString> answer =
            edited(program, script, QStringLiteral("hover"),
                   "; \xe7\xa4\xba\xe4\xbe\x8b \xf0\x9f\x98\x80\nagain: loop again\n  "
                   "\xef\xbd\x8d\xef\xbd\x8f\xef\xbd\x96 ax, bx\n");
        if (!answer)
            return;
        const QString &received = *answer;
        // LOOP after the label, in UTF-16 units; the entry's heading, format and explanation as the panes show them.
        QVERIFY2(received.startsWith(QStringLiteral("range 1:7-1:11\n")), qPrintable(received));
        QVERIFY2(received.contains(QStringLiteral("循环控制指令 LOOP")), qPrintable(received));
        QVERIFY(received.contains(QStringLiteral("\n 格式: LOOP 标号\n ----\n")));
        QVERIFY(received.contains(QStringLiteral("功能: CX<--CX-1,若CX≠0则转至标号处执行")));
        // The first item offered for "lo", as typed, with its explanation as the panes show it (eglot trims the
        // text's ends): no Markdown fence or escape shows anywhere.
        QVERIFY2(received.contains(QRegularExpression(QStringLiteral("\n====\nlock\n ?说明:[^\n]+\n ----\n"))),
                 qPrintable(received));
        QVERIFY2(!received.contains(QLatin1String("```")) && !received.contains(u'\\'), qPrintable(received));
    }

    void diagnosticReachesTheEditor_data() { editors(); }

    void diagnosticReachesTheEditor()
    {
        QFETCH(QString, program);
        QFETCH(QString, script);
        // An immediate value into a segment register, which the 8086 has no instruction for, under a line in
        // Chinese: the finding on line 1, at the value.
        const std::optional<QString> answer =
            edited(program, script, QStringLiteral("diagnostics"),
                   "; \xe7\xa4\xba\xe4\xbe\x8b \xf0\x9f\x98\x80\n  MOV DS,1234H ; \xe6\xb3\xa8\nNOP\n");
        if (!answer)
            return;
        const QStringList lines = answer->split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 1, qPrintable(*answer));
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("^1:(\\d+)\\S* (\\S+) (.+)$")).match(lines[0]);
        QVERIFY2(found.hasMatch(), qPrintable(*answer));
        QVERIFY2(found.captured(1) == "9", qPrintable(*answer));
        QCOMPARE(found.captured(2), program == "nvim" ? "ERROR" : "eglot-error");
        QVERIFY2(found.captured(3).contains(QStringLiteral("kestrava")), qPrintable(*answer));
    }
};

QTEST_GUILESS_MAIN(EditorsTest)
#include "tst_editors.moc"
