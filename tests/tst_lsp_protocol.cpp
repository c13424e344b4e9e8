// The real `kestrava --lsp` driven through its pipes: a session as an editor holds it, and the bad inputs.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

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

QByteArray open(const QString &text)
{
    return notification(
        "textDocument/didOpen",
        {{"textDocument", QJsonObject{{"uri", Uri}, {"languageId", "asm"}, {"version", 1}, {"text", text}}}});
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
    QList<QJsonObject> answers;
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

Run run(const QByteArray &input, const QStringList &arguments = {QStringLiteral("--lsp")})
{
    QProcess process;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("KESTRAVA_BINARY"), arguments);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        process.kill();
    Run result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.answers = messages(process.readAllStandardOutput());
    result.err = process.readAllStandardError();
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
