// Kate's set-up of docs/editors.md, as written there, in the real Kate from an empty configuration under Xvfb: the
// server starts for the modes Kate gives assembly files, after the question Kate asks, and answers Symbol Info.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "XServer.h"

namespace {

constexpr int Wait = 30000; // milliseconds

// The JSON block of docs/editors.md's Kate section: the settings exactly as a reader copies them.
QString kateSettings()
{
    QFile file(qEnvironmentVariable("KESTRAVA_SOURCE_DIR") + QStringLiteral("/docs/editors.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression block(QStringLiteral("\n### Kate[^\n]*\n.*?```json\n(.*?)```"),
                                   QRegularExpression::DotMatchesEverythingOption);
    return block.match(QString::fromUtf8(file.readAll())).captured(1);
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bodies of the protocol messages in a stream of them.
QList<QJsonObject> messages(const QByteArray &stream)
{
    QList<QJsonObject> bodies;
    static const QRegularExpression header(QStringLiteral("Content-Length: (\\d+)\r\n\r\n"));
    const QString text = QString::fromLatin1(stream);
    for (auto it = header.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bodies.append(QJsonDocument::fromJson(stream.mid(match.capturedEnd(), match.captured(1).toInt())).object());
    }
    return bodies;
}

// The windows whose name matches, as xdotool finds them on the test's display.
QString window(const QString &name)
{
    return XServer::output(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name})
        .section(u'\n', 0, 0);
}

// Gives the window the keyboard (there is no window manager to do it) and presses the keys there.
bool pressIn(const QString &id, const QStringList &keys)
{
    return XServer::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}) && XServer::keys(keys);
}

} // namespace

class KateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!kateSettings().isEmpty(), "docs/editors.md has Kate's settings (KESTRAVA_SOURCE_DIR)");
        for (const char *program : {"kate", "dbus-run-session", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                QSKIP(qPrintable(
                    QStringLiteral("%1 is not installed (packages kate, dbus, xdotool)").arg(QLatin1String(program))));
        }
        m_server = std::make_unique<XServer>(false);
        QVERIFY2(m_server->isRunning(), "Xvfb could not be started");
    }

    void cleanupTestCase() { m_server.reset(); }

    // Kate names the mode of each file from its own syntax definitions: .asm as Asm6502, .s as GNU Assembler.
    void theServerStartsAndAnswersSymbolInfo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow(".asm") << "test.asm";
        QTest::newRow(".s") << "test.s";
    }

    void theServerStartsAndAnswersSymbolInfo()
    {
        QFETCH(QString, file);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // `kestrava` is the real program behind a script that keeps what passes in each direction.
        QVERIFY(write(home.filePath(QStringLiteral("bin/kestrava")),
                      QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$HOME/kestrava.log\"\n"
                                     "tee -a \"$HOME/in.log\" | '%1' \"$@\" | tee -a \"$HOME/out.log\"\n")
                          .arg(qEnvironmentVariable("KESTRAVA_BINARY"))
                          .toUtf8()));
        QFile::setPermissions(home.filePath(QStringLiteral("bin/kestrava")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(write(home.filePath(QStringLiteral(".config/kate/lspclient/settings.json")), kateSettings().toUtf8()));
        QVERIFY(write(home.filePath(file), "mov ax, bx\nagain: loop again\n"));
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("PATH"),
                           home.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("DISPLAY"), m_server->display());
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        QProcess kate;
        kate.setProcessEnvironment(environment);
        kate.setWorkingDirectory(home.path());
        kate.setProcessChannelMode(QProcess::MergedChannels);
        kate.start(QStringLiteral("dbus-run-session"), {QStringLiteral("--"), QStringLiteral("kate"), file});
        QVERIFY(kate.waitForStarted());
        const auto end = qScopeGuard([&kate, &file] {
            if (const QString main = window(u'^' + QRegularExpression::escape(file)); !main.isEmpty())
                pressIn(main, {QStringLiteral("ctrl+q")});
            if (!kate.waitForFinished(10000)) {
                kate.kill();
                kate.waitForFinished();
            }
        });

        // Kate asks before it starts a command line it has not been allowed; Yes is the default button.
        QString question;
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return !(question = window(QStringLiteral("^LSP server start requested"))).isEmpty(); }, Wait),
            "Kate asked nothing: no server is configured for the file's mode");
        QVERIFY(pressIn(question, {QStringLiteral("Return")}));
        QVERIFY(
            QTest::qWaitFor([&] { return read(home.filePath(QStringLiteral("kestrava.log"))) == "--lsp\n"; }, Wait));
        QVERIFY(
            QTest::qWaitFor([&] { return read(home.filePath(QStringLiteral("in.log"))).contains("didOpen"); }, Wait));

        // LSP Client → Symbol Info through Kate's command bar, on the cursor's word: MOV at the start of the file.
        const QString main = window(u'^' + QRegularExpression::escape(file));
        QVERIFY(!main.isEmpty());
        QVERIFY(pressIn(main, {QStringLiteral("ctrl+alt+i")}));
        QVERIFY(XServer::xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Symbol Info")}));
        QVERIFY(XServer::keys({QStringLiteral("Return")}));
        QJsonObject hover;
        [[maybe_unused]] const bool answered = QTest::qWaitFor(
            [&] {
                const QList<QJsonObject> answers = messages(read(home.filePath(QStringLiteral("out.log"))));
                for (const QJsonObject &answer : answers) {
                    if (answer.value(QLatin1String("result")).toObject().contains(QLatin1String("contents")))
                        hover = answer.value(QLatin1String("result")).toObject();
                }
                return !hover.isEmpty();
            },
            Wait);
        const QString in = QString::fromUtf8(read(home.filePath(QStringLiteral("in.log"))));
        QVERIFY2(!hover.isEmpty(), qPrintable(in.right(2000)));
        QProcess print;
        print.start(qEnvironmentVariable("KESTRAVA_BINARY"), {QStringLiteral("--print"), QStringLiteral("mov")});
        QVERIFY(print.waitForFinished());
        const QString heading = QString::fromUtf8(print.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
        const QJsonValue contents = hover.value(QLatin1String("contents"));
        const QString shown =
            contents.isObject() ? contents.toObject().value(QLatin1String("value")).toString() : contents.toString();
        QVERIFY2(!heading.isEmpty() && shown.contains(heading), qPrintable(shown));
    }

private:
    std::unique_ptr<XServer> m_server;
};

QTEST_GUILESS_MAIN(KateTest)
#include "tst_kate.moc"
