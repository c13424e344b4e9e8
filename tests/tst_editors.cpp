// Real editors as clients of `kestrava --lsp`: Neovim's built-in client and Emacs with eglot ask for hover and
// completion.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class EditorsTest : public QObject
{
    Q_OBJECT

private slots:
    void hoverAndCompletionReachTheEditor_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("needs");
        const QString scripts = qEnvironmentVariable("KESTRAVA_TESTS_DIR") + QStringLiteral("/editors/");
        QTest::newRow("Neovim") << "nvim" << QStringList{"--headless", "--clean", "-u", scripts + "hover.lua"} << "";
        QTest::newRow("Emacs with eglot")
            << "emacs" << QStringList{"--batch", "-Q", "-l", scripts + "hover.el"} << "/usr/share/emacs/site-lisp/elpa";
    }

    void hoverAndCompletionReachTheEditor()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, needs);
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            QSKIP(qPrintable(program + QStringLiteral(" is not installed (Debian: neovim, emacs-nox)")));
        if (!needs.isEmpty() && QDir(needs).entryList({QStringLiteral("eglot-*")}, QDir::Dirs).isEmpty())
            QSKIP("eglot is not installed (Debian: elpa-eglot)");

        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString source = home.filePath(QStringLiteral("hello.asm"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("; \xe7\xa4\xba\xe4\xbe\x8b \xf0\x9f\x98\x80\nagain: loop again\n  "
                   "\xef\xbd\x8d\xef\xbd\x8f\xef\xbd\x96 ax, bx\n");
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
        const QString received = QString::fromUtf8(answer.readAll());
        QVERIFY2(editor.exitStatus() == QProcess::NormalExit && editor.exitCode() == 0, qPrintable(received));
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
};

QTEST_GUILESS_MAIN(EditorsTest)
#include "tst_editors.moc"
