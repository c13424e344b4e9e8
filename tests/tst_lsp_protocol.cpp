// The real `kestrava --lsp` driven through its pipes: a session as an editor holds it, and the bad inputs.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

#include "SanitizerSettings.h"

namespace {

const QString Uri = QStringLiteral("file:///tmp/hello.asm");

QByteArray framed(const QByteArray &body)
{
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray message(const QJsonObject &object)
{
    QJsonObject full = object;
    full.insert("jsonrpc", "2.0");
    return framed(QJsonDocument(full).toJson(QJsonDocument::Compact));
}

QByteArray request(int id, const QString &method, const QJsonObject &params = {})
{
    return message({{"id", id}, {"method", method}, {"params", params}});
}

QByteArray notification(const QString &method, const QJsonObject &params = {})
{
    return message({{"method", method}, {"params", params}});
}

QByteArray initialize()
{
    return request(1, "initialize",
                   {{"capabilities",
                     QJsonObject{{"textDocument",
                                  QJsonObject{{"hover", QJsonObject{{"contentFormat", QJsonArray{"markdown"}}}}}}}}}) +
           notification("initialized");
}

QByteArray open(const QString &text, const QString &uri = Uri)
{
    return notification(
        "textDocument/didOpen",
        {{"textDocument", QJsonObject{{"uri", uri}, {"languageId", "asm"}, {"version", 1}, {"text", text}}}});
}

// A change of the text from (line, character) to (endLine, endCharacter); the whole text without a range.
QJsonObject edit(const QString &text, int line = -1, int character = 0, int endLine = 0, int endCharacter = 0)
{
    if (line < 0)
        return {{"text", text}};
    return {{"range", QJsonObject{{"start", QJsonObject{{"line", line}, {"character", character}}},
                                  {"end", QJsonObject{{"line", endLine}, {"character", endCharacter}}}}},
            {"text", text}};
}

QByteArray change(const QJsonArray &edits, const QString &uri = Uri)
{
    return notification("textDocument/didChange",
                        {{"textDocument", QJsonObject{{"uri", uri}, {"version", 2}}}, {"contentChanges", edits}});
}

QByteArray close(const QString &uri = Uri)
{
    return notification("textDocument/didClose", {{"textDocument", QJsonObject{{"uri", uri}}}});
}

QByteArray hover(int id, int line, int character, const QString &uri = Uri)
{
    return request(id, "textDocument/hover",
                   {{"textDocument", QJsonObject{{"uri", uri}}},
                    {"position", QJsonObject{{"line", line}, {"character", character}}}});
}

QByteArray goodbye()
{
    return request(99, "shutdown") + notification("exit");
}

struct Run
{
    int exitCode = -1;
    // The responses, and the notifications the server sent of itself.
    QList<QJsonObject> answers;
    QList<QJsonObject> notifications;
    QByteArray out;
    QByteArray err;
};

// Splits the output into its messages; fails the test on anything that is not a framed JSON-RPC message.
QList<QJsonObject> messages(QByteArray out)
{
    QList<QJsonObject> found;
    static const QRegularExpression header(QStringLiteral("^Content-Length: (\\d+)\r\n\r\n"));
    while (!out.isEmpty()) {
        const QRegularExpressionMatch match = header.match(QString::fromLatin1(out.left(64)));
        if (!match.hasMatch()) {
            QTest::qFail("the output holds something that is not a message", __FILE__, __LINE__);
            return {};
        }
        const qsizetype length = match.captured(1).toLongLong();
        const QByteArray body = out.mid(match.capturedLength(), length);
        out.remove(0, match.capturedLength() + length);
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject() || document.object().value("jsonrpc") != "2.0") {
            QTest::qFail("a message that is not JSON-RPC", __FILE__, __LINE__);
            return {};
        }
        found.append(document.object());
    }
    return found;
}

// Runs the server on the input. With `unreadError` its standard error is a pipe that nobody reads.
Run run(const QByteArray &input, const QStringList &arguments = {QStringLiteral("--lsp")}, bool unreadError = false)
{
    QProcess process;
    int errorPipe[2] = {-1, -1};
    if (unreadError) {
        if (::pipe(errorPipe) != 0)
            return {};
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setChildProcessModifier([&] { ::dup2(errorPipe[1], STDERR_FILENO); });
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    process.setProcessEnvironment(withSanitizerSettings(environment));
    process.start(qEnvironmentVariable("KESTRAVA_BINARY"), arguments);
    process.waitForStarted();
    if (unreadError)
        ::close(errorPipe[1]);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        process.kill();
    Run result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    for (const QJsonObject &message : messages(result.out))
        (message.contains("method") ? result.notifications : result.answers).append(message);
    result.err = process.readAllStandardError();
    if (unreadError)
        ::close(errorPipe[0]);
    return result;
}

QString printed(const QString &mnemonic)
{
    QProcess process;
    process.start(qEnvironmentVariable("KESTRAVA_BINARY"), {QStringLiteral("--print"), mnemonic});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class LspProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    void aSessionHoversAsPrintWrites()
    {
        const Run result = run(initialize() + open(QStringLiteral("开始😀: rep movsb ; 注释\r\nagain: loop again\r\n")) +
                               hover(2, 0, 11) + hover(3, 1, 8) + hover(4, 1, 13) + goodbye());
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.answers.size(), 5);
        QCOMPARE(result.answers[0].value("result").toObject().value("serverInfo").toObject().value("name"), "kestrava");
        const auto value = [&](int i) {
            return result.answers[i].value("result").toObject().value("contents").toObject().value("value").toString();
        };
        const QString movsb = printed(QStringLiteral("MOVSB"));
        QVERIFY(!movsb.isEmpty());
        QCOMPARE(value(1), "```text\n" + movsb + (movsb.endsWith('\n') ? "" : "\n") + "```");
        QVERIFY(value(2).contains(printed(QStringLiteral("LOOP"))));
        QVERIFY(result.answers[3].value("result").isNull());
        QVERIFY(result.answers[4].contains("result") && result.answers[4].value("result").isNull());
        // The document's findings, pushed after it was opened: none in it.
        QCOMPARE(result.notifications.size(), 1);
        QCOMPARE(result.notifications[0].value("method"), "textDocument/publishDiagnostics");
        QCOMPARE(result.notifications[0].value("params").toObject().value("uri").toString(), Uri);
        QCOMPARE(result.notifications[0].value("params").toObject().value("diagnostics").toArray(), QJsonArray());
    }

    void aFindingReachesTheClientAndGoesWithTheFile()
    {
        const Run result =
            run(initialize() + open(QStringLiteral("NOP\r\n  MOV DS,1234H\r\n")) +
                notification("textDocument/didClose", {{"textDocument", QJsonObject{{"uri", Uri}}}}) + goodbye());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.notifications.size(), 2);
        const QJsonArray found = result.notifications[0].value("params").toObject().value("diagnostics").toArray();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].toObject().value("range").toObject().value("start").toObject().value("line").toInt(), 1);
        QCOMPARE(found[0].toObject().value("source").toString(), "kestrava");
        QCOMPARE(result.notifications[1].value("params").toObject().value("diagnostics").toArray(), QJsonArray());
    }

    void idsComeBackAsTheClientWroteThem()
    {
        const QByteArray id = "123456789012345678901234567890";
        const QByteArray hoverRequest = "{\"jsonrpc\":\"2.0\",\"id\":" + id +
                                        ",\"method\":\"textDocument/hover\",\"params\":{\"textDocument\":{\"uri\":\"" +
                                        Uri.toUtf8() + "\"},\"position\":{\"line\":0,\"character\":1}}}";
        const Run result = run(initialize() + open(QStringLiteral("MOV AX,BX")) + framed(hoverRequest) + goodbye());
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":{\"contents\""),
                 result.out.constData());
    }

    void aClientThatNeverReadsStandardErrorIsStillAnswered()
    {
        // Some 3,000 lines on stderr, far more than a pipe holds, each a change of a document never opened.
        QByteArray input = initialize();
        const QString uri = QStringLiteral("file:///") + QString(100, u'n') + QStringLiteral(".asm");
        for (int i = 0; i < 3000; ++i)
            input += notification("textDocument/didChange", {{"textDocument", QJsonObject{{"uri", uri}}}});
        const Run result = run(input + open(QStringLiteral("MOV AX,BX")) + hover(2, 0, 1) + goodbye(),
                               {QStringLiteral("--lsp")}, true);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.answers.size(), 3);
        QVERIFY(result.answers[1].value("result").toObject().contains("contents"));
    }

    void aBodyThatIsNotUtf8IsToldOnce()
    {
        const Run result = run(initialize() + framed("{\"jsonrpc\":\"2.0\",\"method\":\"a\xff\"}") +
                               framed("{\"jsonrpc\":\"2.0\",\"method\":\"b\xfe\"}") + goodbye());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray("kestrava: a message that is not UTF-8 was not read\n"
                                        "kestrava: a message that is not UTF-8 was not read\n"));
        QCOMPARE(result.notifications.size(), 1);
        QCOMPARE(result.notifications[0].value("method"), "window/showMessage");
        QCOMPARE(result.notifications[0].value("params").toObject().value("type").toInt(), 1);
    }

    // Documents opened, edited in place and whole, closed and opened again, as an editor holds them; the server
    // ends clean, and in the sanitizer build with nothing leaked.
    void documentsAreOpenedEditedAndClosed()
    {
        const QString other = QStringLiteral("file:///tmp/other.asm");
        const Run result = run(
            initialize() + open(QStringLiteral("NOP\n")) + open(QStringLiteral("start: hlt\n"), other) +
            change({edit(QStringLiteral("mov ax, bx"), 0, 0, 0, 3), edit(QStringLiteral(" ; 注释"), 0, 10, 0, 10)}) +
            hover(2, 0, 1) + change({edit(QStringLiteral("again: loop again\n"))}) + hover(3, 0, 9) + close() +
            hover(4, 0, 9) + hover(5, 0, 8, other) + open(QStringLiteral("cli\n")) + hover(6, 0, 1) + close(other) +
            close() + goodbye());
        QCOMPARE(QString::fromUtf8(result.err), QString());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.answers.size(), 7);
        const auto value = [&](int i) {
            return result.answers[i].value("result").toObject().value("contents").toObject().value("value").toString();
        };
        QVERIFY(value(1).contains(printed(QStringLiteral("MOV"))));
        QVERIFY(value(2).contains(printed(QStringLiteral("LOOP"))));
        QVERIFY(result.answers[3].contains("result") && result.answers[3].value("result").isNull());
        QVERIFY(value(4).contains(printed(QStringLiteral("HLT"))));
        QVERIFY(value(5).contains(printed(QStringLiteral("CLI"))));
    }

    void badInputGetsItsAnswer_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        const QByteArray asm_ = open(QStringLiteral("MOV AX,BX\n"));
        QTest::newRow("a request before initialize")
            << hover(2, 0, 0) + initialize() + goodbye() << QList<int>{-32002, 0, 0} << 0 << "";
        QTest::newRow("a body that is not JSON")
            << initialize() + framed("MOV AX, BX") + goodbye() << QList<int>{0, -32700, 0} << 0 << "";
        QTest::newRow("an unknown request")
            << initialize() + request(2, "textDocument/definition") + goodbye() << QList<int>{0, -32601, 0} << 0 << "";
        QTest::newRow("wrong parameters")
            << initialize() + request(2, "textDocument/hover") + goodbye() << QList<int>{0, -32602, 0} << 0 << "";
        QTest::newRow("unknown notifications and a cancel")
            << initialize() + notification("$/cancelRequest", {{"id", 1}}) + notification("something/new") + goodbye()
            << QList<int>{0, 0} << 0 << "";
        QTest::newRow("a second initialize")
            << initialize() + initialize() + goodbye() << QList<int>{0, -32600, 0} << 0 << "";
        QTest::newRow("a request after shutdown")
            << initialize() + request(2, "shutdown") + hover(3, 0, 0) + notification("exit") << QList<int>{0, 0, -32600}
            << 0 << "";
        QTest::newRow("a position past the end")
            << initialize() + asm_ + hover(2, 0, 10) + hover(3, 5, 0) + goodbye() << QList<int>{0, 0, 0, 0} << 0 << "";
        QTest::newRow("a URI never opened")
            << initialize() + hover(2, 0, 0, "file:///nowhere.asm") + goodbye() << QList<int>{0, 0, 0} << 0 << "";
        QTest::newRow("a change outside the text")
            << initialize() + asm_ +
                   notification("textDocument/didChange",
                                {{"textDocument", QJsonObject{{"uri", Uri}}},
                                 {"contentChanges",
                                  QJsonArray{QJsonObject{
                                      {"range", QJsonObject{{"start", QJsonObject{{"line", 7}, {"character", 0}}},
                                                            {"end", QJsonObject{{"line", 7}, {"character", 0}}}}},
                                      {"text", "NOP"}}}}}) +
                   hover(2, 0, 0) + goodbye()
            << QList<int>{0, 0, 0} << 0
            << "kestrava: a change outside the text: the document is no longer kept: "
               "file:///tmp/hello.asm\n";
        QTest::newRow("a control sequence in a URI")
            << initialize() + notification("textDocument/didClose") +
                   notification("textDocument/didChange", {{"textDocument", QJsonObject{{"uri", "\x1b[2J\n"}}}}) +
                   goodbye()
            << QList<int>{0, 0} << 0 << "kestrava: didChange of a document not open: \\x1b[2J\\n\n";
        QTest::newRow("exit without shutdown") << initialize() + notification("exit") << QList<int>{0} << 1 << "";
        QTest::newRow("the input ends without exit")
            << initialize() << QList<int>{0} << 1 << "kestrava: the input ended without shutdown and exit\n";
        QTest::newRow("a header without Content-Length")
            << initialize() + "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}" + goodbye()
            << QList<int>{0} << 1 << "kestrava: a message without Content-Length\n";
        QTest::newRow("a length that is no number") << QByteArray("Content-Length: twelve\r\n\r\n") << QList<int>{} << 1
                                                    << "kestrava: Content-Length is not a number\n";
        QTest::newRow("a negative length") << QByteArray("Content-Length: -1\r\n\r\n") << QList<int>{} << 1
                                           << "kestrava: Content-Length is not a number\n";
        QTest::newRow("a length over the bound") << QByteArray("Content-Length: 4194305\r\n\r\n{}") << QList<int>{} << 1
                                                 << "kestrava: a message is longer than 4194304 bytes\n";
        QTest::newRow("a length beyond any integer")
            << QByteArray("Content-Length: 99999999999999999999999999999\r\n\r\n") << QList<int>{} << 1
            << "kestrava: a message is longer than 4194304 bytes\n";
        QTest::newRow("a header line that never ends") << QByteArray(100000, 'a') << QList<int>{} << 1
                                                       << "kestrava: a message's header is longer than 8192 bytes\n";
        QTest::newRow("a header line without a colon") << QByteArray("Content-Length 2\r\n\r\n{}") << QList<int>{} << 1
                                                       << "kestrava: a header line without a colon\n";
        QTest::newRow("the input ends inside a body")
            << initialize() + "Content-Length: 100\r\n\r\n{\"id\":" << QList<int>{0} << 1
            << "kestrava: the input ended inside a message's body\n";
        QTest::newRow("the input ends inside a header") << initialize() + "Content-Len" << QList<int>{0} << 1
                                                        << "kestrava: the input ended inside a message's header\n";
    }

    void badInputGetsItsAnswer()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<int>, codes);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const Run result = run(input);
        QCOMPARE(QString::fromUtf8(result.err), err);
        QCOMPARE(result.exitCode, exitCode);
        QList<int> answered;
        for (const QJsonObject &answer : result.answers)
            answered.append(answer.value("error").toObject().value("code").toInt());
        QCOMPARE(answered, codes);
    }

    // vscode-languageclient's stdio transport appends --stdio to the server's arguments.
    void stdioBesideLspIsTaken_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--lsp --stdio") << QStringList{"--lsp", "--stdio"};
        QTest::newRow("--stdio --lsp") << QStringList{"--stdio", "--lsp"};
    }

    void stdioBesideLspIsTaken()
    {
        QFETCH(QStringList, arguments);
        const Run result =
            run(initialize() + open(QStringLiteral("MOV AX,BX\n")) + hover(2, 0, 1) + goodbye(), arguments);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.answers.size(), 3);
        QVERIFY(result.answers[1]
                    .value("result")
                    .toObject()
                    .value("contents")
                    .toObject()
                    .value("value")
                    .toString()
                    .contains(printed(QStringLiteral("MOV")).section(u'\n', 0, 0)));
    }

    void lspGoesAlone_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("a mnemonic") << QStringList{"--lsp", "MOV"} << QByteArray("kestrava: --lsp goes alone\n");
        QTest::newRow("--print") << QStringList{"--lsp", "--stdio", "--print", "MOV"}
                                 << QByteArray("kestrava: --lsp goes alone\n");
        QTest::newRow("--stdio without --lsp")
            << QStringList{"--stdio"} << QByteArray("kestrava: --stdio goes with --lsp\n");
        QTest::newRow("--stdio and a mnemonic")
            << QStringList{"--stdio", "MOV"} << QByteArray("kestrava: --stdio goes with --lsp\n");
    }

    void lspGoesAlone()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        const Run result = run({}, arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.startsWith(err), result.err.constData());
        QVERIFY(!result.err.sliced(err.size()).contains("--stdio")); // the usage that follows keeps it hidden
        QVERIFY(result.answers.isEmpty());
    }
};

QTEST_GUILESS_MAIN(LspProtocolTest)
#include "tst_lsp_protocol.moc"
