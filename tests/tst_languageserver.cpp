// The language server's logic without a process: lifecycle, documents and their edits, hover, completion, positions.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <malloc.h>

#include "core/lsp/LanguageServer.h"
#include "core/lsp/TextDocument.h"
#include "core/table/InstructionTable.h"
#include "core/table/ListMatch.h"

namespace {

const QString Uri = QStringLiteral("file:///work/a.asm");

QByteArray json(const QJsonObject &message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QJsonObject requestMessage(int id, const QString &method, const QJsonValue &params = QJsonObject())
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

QJsonObject notificationMessage(const QString &method, const QJsonValue &params)
{
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

QJsonObject position(int line, int character)
{
    return {{"line", line}, {"character", character}};
}

QJsonObject at(int line, int character)
{
    return {{"textDocument", QJsonObject{{"uri", Uri}}}, {"position", position(line, character)}};
}

QJsonObject rangeChange(int line1, int character1, int line2, int character2, const QString &text)
{
    return {{"range", QJsonObject{{"start", position(line1, character1)}, {"end", position(line2, character2)}}},
            {"text", text}};
}

// What the server sends for a message, read back from the texts it would send: its answer, if any, and the
// notifications after it. A text that is not one JSON object, or an answer that is not the first, fails the test.
struct Sent
{
    std::optional<QJsonObject> answer;
    QList<QJsonObject> notifications;
};

Sent sentFor(LanguageServer &server, const QByteArray &body)
{
    Sent sent;
    for (const QByteArray &text : server.handle(body)) {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject() || !text.isValidUtf8()) {
            QTest::qFail(qPrintable(QStringLiteral("not one JSON object: ") + QString::fromUtf8(text)), __FILE__,
                         __LINE__);
            return sent;
        }
        if (document.object().contains("method")) {
            sent.notifications.append(document.object());
        } else if (!sent.answer && sent.notifications.isEmpty()) {
            sent.answer = document.object();
        } else {
            QTest::qFail("an answer after another message", __FILE__, __LINE__);
        }
    }
    return sent;
}

std::optional<QJsonObject> answerTo(LanguageServer &server, const QByteArray &body)
{
    return sentFor(server, body).answer;
}

int errorCode(const std::optional<QJsonObject> &answer)
{
    return answer ? answer->value("error").toObject().value("code").toInt() : 0;
}

// A server initialized with the given capabilities, with one document open, the lines it reported and the
// notifications it sent.
struct Session
{
    QStringList reported;
    LanguageServer server{QStringLiteral("9.9"), [this](const QString &line) { reported.append(line); }};
    QList<QJsonObject> notifications;
    int next = 100;
    int version = 1;

    explicit Session(const QString &text = {}, const QJsonObject &capabilities = {})
    {
        answerTo(server, json(requestMessage(1, "initialize", QJsonObject{{"capabilities", capabilities}})));
        answerTo(server, json(notificationMessage("initialized", QJsonObject())));
        if (!text.isNull())
            open(Uri, text);
    }

    std::optional<QJsonObject> send(const QByteArray &body)
    {
        Sent sent = sentFor(server, body);
        notifications += sent.notifications;
        return sent.answer;
    }

    void open(const QString &uri, const QString &text)
    {
        send(json(notificationMessage(
            "textDocument/didOpen",
            QJsonObject{
                {"textDocument", QJsonObject{{"uri", uri}, {"languageId", "asm"}, {"version", 1}, {"text", text}}}})));
    }

    void change(const QJsonArray &changes, const QString &uri = Uri)
    {
        send(json(notificationMessage("textDocument/didChange",
                                      QJsonObject{{"textDocument", QJsonObject{{"uri", uri}, {"version", ++version}}},
                                                  {"contentChanges", changes}})));
    }

    void close(const QString &uri = Uri)
    {
        send(json(
            notificationMessage("textDocument/didClose", QJsonObject{{"textDocument", QJsonObject{{"uri", uri}}}})));
    }

    QJsonValue ask(const QString &method, const QJsonValue &params)
    {
        const std::optional<QJsonObject> answer = send(json(requestMessage(next++, method, params)));
        return answer ? answer->value("result") : QJsonValue(QJsonValue::Undefined);
    }

    // The notifications of one method sent since the last look, their params.
    QList<QJsonObject> take(const QString &method)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &notification : std::as_const(notifications)) {
            if (notification.value("method") == method)
                found.append(notification.value("params").toObject());
        }
        notifications.clear();
        return found;
    }

    QJsonObject hover(int line, int character) { return ask("textDocument/hover", at(line, character)).toObject(); }

    QJsonArray completion(int line, int character)
    {
        return ask("textDocument/completion", at(line, character)).toObject().value("items").toArray();
    }
};

QJsonObject capabilities(const QString &encoding, const QString &format)
{
    QJsonObject result;
    if (!encoding.isEmpty())
        result.insert("general", QJsonObject{{"positionEncodings", QJsonArray{encoding, "utf-16"}}});
    if (!format.isEmpty()) {
        result.insert(
            "textDocument",
            QJsonObject{{"hover", QJsonObject{{"contentFormat", QJsonArray{format, "plaintext"}}}},
                        {"completion",
                         QJsonObject{{"completionItem", QJsonObject{{"documentationFormat", QJsonArray{format}}}}}}});
    }
    return result;
}

QString entryText(const QString &mnemonic)
{
    return InstructionTable::entryText(InstructionTable::readFields(), InstructionTable::entryFor(mnemonic));
}

// The lines of a text, as the protocol has them: each ends at LF, CR LF or CR, and the text after the last end is
// one more line, empty or not.
QStringList referenceLines(const QString &text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.append(line);
            line.clear();
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            line.append(text[i]);
        }
    }
    lines.append(line);
    return lines;
}

QList<QJsonObject> diagnosticsOf(const QJsonObject &published)
{
    QList<QJsonObject> found;
    for (const QJsonValue &diagnostic : published.value("diagnostics").toArray())
        found.append(diagnostic.toObject());
    return found;
}

qsizetype heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qsizetype>(info.uordblks + info.hblkhd);
}

QStringList labels(const QJsonArray &items)
{
    QStringList found;
    for (const QJsonValue &item : items)
        found.append(item.toObject().value("label").toString());
    return found;
}

} // namespace

class LanguageServerTest : public QObject
{
    Q_OBJECT

private slots:
    void lifecycleFollowsTheProtocol()
    {
        LanguageServer server(QStringLiteral("9.9"));
        QCOMPARE(errorCode(answerTo(server, json(requestMessage(1, "textDocument/hover", at(0, 0))))), -32002);
        QCOMPARE(errorCode(answerTo(server, json(requestMessage(2, "shutdown")))), -32002);
        // Notifications before initialize are dropped, and nothing is answered to them.
        QVERIFY(!answerTo(server, json(notificationMessage("textDocument/didOpen", QJsonObject()))));

        const std::optional<QJsonObject> initialized = answerTo(server, json(requestMessage(3, "initialize")));
        QVERIFY(initialized);
        QCOMPARE(initialized->value("id").toInt(), 3);
        const QJsonObject result = initialized->value("result").toObject();
        QCOMPARE(result.value("serverInfo").toObject().value("name").toString(), "kestrava");
        QCOMPARE(result.value("serverInfo").toObject().value("version").toString(), "9.9");
        const QJsonObject capabilities = result.value("capabilities").toObject();
        QCOMPARE(capabilities.value("positionEncoding").toString(), "utf-16");
        QCOMPARE(capabilities.value("hoverProvider").toBool(), true);
        QVERIFY(capabilities.value("completionProvider").isObject());
        QCOMPARE(capabilities.value("textDocumentSync").toObject().value("change").toInt(), 2);
        QCOMPARE(capabilities.value("signatureHelpProvider").toObject().value("triggerCharacters").toArray(),
                 QJsonArray({" ", ","}));

        QCOMPARE(errorCode(answerTo(server, json(requestMessage(4, "initialize")))), -32600);
        QVERIFY(!answerTo(server, json(notificationMessage("$/cancelRequest", QJsonObject{{"id", 4}}))));
        QVERIFY(!answerTo(server, json(notificationMessage("$/somethingNew", QJsonObject()))));
        QVERIFY(!answerTo(server, json(notificationMessage("workspace/unknown", QJsonObject()))));
        QCOMPARE(errorCode(answerTo(server, json(requestMessage(5, "workspace/symbol")))), -32601);

        const std::optional<QJsonObject> shutdown = answerTo(server, json(requestMessage(6, "shutdown")));
        QVERIFY(shutdown && shutdown->contains("result") && shutdown->value("result").isNull());
        QCOMPARE(errorCode(answerTo(server, json(requestMessage(7, "textDocument/hover", at(0, 0))))), -32600);
        QVERIFY(!server.exited());
        answerTo(server, json(notificationMessage("exit", QJsonValue())));
        QVERIFY(server.exited());
        QCOMPARE(server.exitStatus(), 0);
    }

    void exitWithoutShutdownEndsWithStatusOne()
    {
        LanguageServer server(QStringLiteral("9.9"));
        answerTo(server, json(notificationMessage("exit", QJsonValue())));
        QVERIFY(server.exited());
        QCOMPARE(server.exitStatus(), 1);
    }

    void badMessagesGetTheirErrors_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonValue>("id");
        const auto hover = [](const QJsonValue &params) {
            return json(requestMessage(7, "textDocument/hover", params));
        };
        QTest::newRow("not JSON") << QByteArray("{\"id\": 1,") << -32700 << QJsonValue(QJsonValue::Null);
        QTest::newRow("invalid UTF-8") << QByteArray("{\"id\":1,\"method\":\"\xff\xfe\"}") << -32700
                                       << QJsonValue(QJsonValue::Null);
        QTest::newRow("an array") << QByteArray("[1,2]") << -32600 << QJsonValue(QJsonValue::Null);
        QTest::newRow("no method") << QByteArray("{\"jsonrpc\":\"2.0\",\"id\":3}") << -32600 << QJsonValue(3);
        QTest::newRow("an object as id") << QByteArray("{\"id\":{},\"method\":\"shutdown\"}") << -32600
                                         << QJsonValue(QJsonValue::Null);
        QTest::newRow("unknown method, string id")
            << QByteArray("{\"jsonrpc\":\"2.0\",\"id\":\"x\",\"method\":\"frobnicate\"}") << -32601 << QJsonValue("x");
        QTest::newRow("hover without params") << hover(QJsonValue()) << -32602 << QJsonValue(7);
        QTest::newRow("hover without position")
            << hover(QJsonObject{{"textDocument", QJsonObject{{"uri", Uri}}}}) << -32602 << QJsonValue(7);
        QJsonObject negative = at(0, 0);
        negative.insert("position", QJsonObject{{"line", -1}, {"character", 0}});
        QTest::newRow("negative line") << hover(negative) << -32602 << QJsonValue(7);
        QJsonObject fraction = at(0, 0);
        fraction.insert("position", QJsonObject{{"line", 0}, {"character", 1.5}});
        QTest::newRow("fractional character") << hover(fraction) << -32602 << QJsonValue(7);
        QJsonObject text = at(0, 0);
        text.insert("position", QJsonObject{{"line", "0"}, {"character", 0}});
        QTest::newRow("line as a string") << hover(text) << -32602 << QJsonValue(7);
        QTest::newRow("completion with a number as uri")
            << json(
                   requestMessage(7, "textDocument/completion",
                                  QJsonObject{{"textDocument", QJsonObject{{"uri", 5}}}, {"position", position(0, 0)}}))
            << -32602 << QJsonValue(7);
    }

    void badMessagesGetTheirErrors()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QJsonValue, id);
        Session session(QStringLiteral("MOV AX,BX\n"));
        const std::optional<QJsonObject> answer = answerTo(session.server, body);
        QVERIFY(answer);
        QCOMPARE(errorCode(answer), code);
        QCOMPARE(answer->value("id"), id);
        QCOMPARE(answer->value("jsonrpc").toString(), "2.0");
        // The server goes on answering.
        QCOMPARE(session.hover(0, 0).value("range").toObject().value("end").toObject().value("character").toInt(), 3);
    }

    void aResponseFromTheClientIsNotAnswered()
    {
        Session session;
        QVERIFY(!answerTo(session.server, R"({"jsonrpc":"2.0","id":9,"result":null})"));
    }

    void hoverFindsTheMnemonicWhereOneCanStand_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("character");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("at the start") << "MOV AX,BX" << 1 << "MOV" << 0 << 3;
        QTest::newRow("at the word's end") << "MOV AX,BX" << 3 << "MOV" << 0 << 3;
        QTest::newRow("indented, lower case") << "\tmov ax, bx" << 1 << "MOV" << 1 << 4;
        QTest::newRow("after a label") << "again: loop again" << 9 << "LOOP" << 7 << 11;
        QTest::newRow("after a label, no space") << "again:loop again" << 6 << "LOOP" << 6 << 10;
        QTest::newRow("the label's operand") << "again: loop again" << 14 << "" << 0 << 0;
        QTest::newRow("the label") << "again: loop again" << 2 << "" << 0 << 0;
        QTest::newRow("a prefix") << "REP MOVSB" << 1 << "REP" << 0 << 3;
        QTest::newRow("after a prefix") << "REP MOVSB" << 6 << "MOVSB" << 4 << 9;
        QTest::newRow("after LOCK") << "  lock xchg ax, [bx]" << 8 << "XCHG" << 7 << 11;
        QTest::newRow("after a label and a prefix") << "top: repne scasb" << 12 << "SCASB" << 11 << 16;
        QTest::newRow("synonym") << "jz done" << 0 << "JZ" << 0 << 2;
        QTest::newRow("full width") << "ＭＯＶ AX,BX" << 2 << "MOV" << 0 << 3;
        QTest::newRow("full-width colon after a label") << "开始：ｍｏｖ ax,1" << 4 << "MOV" << 3 << 6;
        QTest::newRow("Chinese label and an emoji") << "开始😀: MOV AX,BX ; 注释" << 7 << "MOV" << 6 << 9;
        QTest::newRow("an operand") << "MOV AX,BX" << 5 << "" << 0 << 0;
        QTest::newRow("a mnemonic as operand") << "MOV AX,BX ; then ADD" << 18 << "" << 0 << 0;
        QTest::newRow("after two mnemonics") << "MOV ADD" << 5 << "" << 0 << 0;
        QTest::newRow("in a comment") << "; MOV AX,BX" << 3 << "" << 0 << 0;
        QTest::newRow("in a full-width comment") << "NOP ；MOV" << 6 << "" << 0 << 0;
        QTest::newRow("in a quoted string") << "msg db 'MOV AX' ; x" << 9 << "" << 0 << 0;
        QTest::newRow("in an unclosed string") << "db \"MOV" << 5 << "" << 0 << 0;
        QTest::newRow("a string where a mnemonic stands") << "'MOV'" << 2 << "" << 0 << 0;
        QTest::newRow("no mnemonic") << "HELLO world" << 2 << "" << 0 << 0;
        QTest::newRow("a word that starts like one") << "MOVZ AX,BX" << 2 << "" << 0 << 0;
        QTest::newRow("between words") << "MOV  AX" << 4 << "" << 0 << 0;
        // A character past the line's end means its end, as the protocol has it.
        QTest::newRow("past the line's end") << "MOV" << 4 << "MOV" << 0 << 3;
        QTest::newRow("past the line's end, far") << "MOV" << 100000 << "MOV" << 0 << 3;
        QTest::newRow("past the end of an operand") << "MOV AX" << 9 << "" << 0 << 0;
        QTest::newRow("inside a surrogate pair") << "😀 MOV" << 1 << "" << 0 << 0;
    }

    void hoverFindsTheMnemonicWhereOneCanStand()
    {
        QFETCH(QString, line);
        QFETCH(int, character);
        QFETCH(QString, entry);
        QFETCH(int, start);
        QFETCH(int, end);
        Session session(QStringLiteral("; first line\r\n") + line + QStringLiteral("\r\nNOP\r\n"));
        const QJsonObject hover = session.hover(1, character);
        if (entry.isEmpty()) {
            QVERIFY2(hover.isEmpty(), qPrintable(QJsonDocument(hover).toJson()));
            return;
        }
        const QJsonObject contents = hover.value("contents").toObject();
        QCOMPARE(contents.value("kind").toString(), "plaintext");
        QCOMPARE(contents.value("value").toString(), entryText(entry));
        const QJsonObject range = hover.value("range").toObject();
        QCOMPARE(range.value("start").toObject(), position(1, start));
        QCOMPARE(range.value("end").toObject(), position(1, end));
    }

    void positionsCountInTheChosenEncoding_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // "开始😀: " before MOV: 2 + 1 code points, 3 + 3 + 4 bytes, 2 + 2 UTF-16 units.
        QTest::newRow("default") << ""
                                 << "utf-16" << 6 << 9;
        QTest::newRow("utf-8") << "utf-8"
                               << "utf-8" << 12 << 15;
        QTest::newRow("utf-32") << "utf-32"
                                << "utf-32" << 5 << 8;
        QTest::newRow("unknown") << "ebcdic"
                                 << "utf-16" << 6 << 9;
    }

    void positionsCountInTheChosenEncoding()
    {
        QFETCH(QString, offered);
        QFETCH(QString, chosen);
        QFETCH(int, start);
        QFETCH(int, end);
        LanguageServer server(QStringLiteral("9.9"));
        const std::optional<QJsonObject> initialized = answerTo(
            server, json(requestMessage(1, "initialize", QJsonObject{{"capabilities", capabilities(offered, {})}})));
        QCOMPARE(initialized->value("result")
                     .toObject()
                     .value("capabilities")
                     .toObject()
                     .value("positionEncoding")
                     .toString(),
                 chosen);

        Session encoded(QStringLiteral("开始😀: MOV AX,BX ; 注释"), capabilities(offered, {}));
        for (int character = start; character <= end; ++character) {
            const QJsonObject range = encoded.hover(0, character).value("range").toObject();
            QCOMPARE(range.value("start").toObject(), position(0, start));
            QCOMPARE(range.value("end").toObject(), position(0, end));
        }
        QVERIFY(encoded.hover(0, start - 1).isEmpty());
        // Incremental edits count in the same units: ADD replaces MOV.
        encoded.change({rangeChange(0, start, 0, end, "ADD")});
        QCOMPARE(*encoded.server.documentText(Uri), QStringLiteral("开始😀: ADD AX,BX ; 注释"));
    }

    // Completion documentation stays plain text: VS Code's details pane and Neovim's preview show it as it comes.
    void markdownHoverIsOneFencedBlockAndCompletionStaysPlain()
    {
        Session session(QStringLiteral("MOV AX,BX\nPUSHF\nmo"), capabilities({}, "markdown"));
        for (int line = 0; line < 2; ++line) {
            const QJsonObject contents = session.hover(line, 0).value("contents").toObject();
            QCOMPARE(contents.value("kind").toString(), "markdown");
            const QString text = entryText(line == 0 ? "MOV" : "PUSHF");
            QVERIFY(!text.contains("```"));
            QCOMPARE(contents.value("value").toString(),
                     "```text\n" + text + (text.endsWith('\n') ? "" : "\n") + "```");
        }
        const QJsonObject item = session.completion(2, 2).first().toObject();
        const std::vector<QString> fields = InstructionTable::readFields();
        QCOMPARE(item.value("documentation").toObject(),
                 QJsonObject(
                     {{"kind", "plaintext"},
                      {"value", InstructionTable::lineFeeds(
                                    fields[InstructionTable::explanationField(InstructionTable::entryFor(u"MOV"))])}}));
    }

    void completionOffersTheMnemonicsThatBeginWithTheWord_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("character");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("start");
        QTest::newRow("typed in lower case") << "  mo" << 4 << QStringList{"mov", "movs", "movsb", "movsw"} << 2;
        QTest::newRow("typed in upper case") << "MO" << 2 << QStringList{"MOV", "MOVS", "MOVSB", "MOVSW"} << 0;
        QTest::newRow("inside a word") << "MOVSB" << 4 << QStringList{"MOVS", "MOVSB", "MOVSW"} << 0;
        QTest::newRow("after a label") << "again: lo" << 9
                                       << QStringList{"lock", "lods", "loop", "loope", "loopne", "loopnz", "loopz"}
                                       << 7;
        QTest::newRow("after a prefix") << "rep sto" << 7 << QStringList{"stos"} << 4;
        QTest::newRow("full width") << "ｘｃ" << 2 << QStringList{"xchg"} << 0;
        QTest::newRow("an operand") << "MOV A" << 5 << QStringList{} << 0;
        QTest::newRow("in a comment") << "NOP ; mo" << 8 << QStringList{} << 0;
        QTest::newRow("in a string") << "db 'mo" << 6 << QStringList{} << 0;
        QTest::newRow("nothing begins so") << "qq" << 2 << QStringList{} << 0;
        QTest::newRow("past the line's end") << "mo" << 3 << QStringList{"mov", "movs", "movsb", "movsw"} << 0;
    }

    void completionOffersTheMnemonicsThatBeginWithTheWord()
    {
        QFETCH(QString, line);
        QFETCH(int, character);
        QFETCH(QStringList, expected);
        QFETCH(int, start);
        Session session(line);
        const QJsonArray items = session.completion(0, character);
        QCOMPARE(labels(items), expected);
        if (items.isEmpty())
            return;
        const QJsonObject first = items.first().toObject();
        const QJsonObject edit = first.value("textEdit").toObject();
        QCOMPARE(edit.value("range").toObject().value("start").toObject(), position(0, start));
        QCOMPARE(edit.value("range").toObject().value("end").toObject(),
                 position(0, std::min<int>(character, int(line.size()))));
        QCOMPARE(edit.value("newText").toString(), first.value("label").toString());
        const std::vector<QString> fields = InstructionTable::readFields();
        const int entry = InstructionTable::entryFor(first.value("label").toString().toUpper());
        QCOMPARE(first.value("detail").toString(), InstructionTable::heading(fields, entry));
        QCOMPARE(first.value("documentation").toObject().value("value").toString(),
                 QString(fields[InstructionTable::explanationField(entry)]).replace("\r\n", "\n"));
        if (line.startsWith(u'ｘ'))
            QCOMPARE(first.value("filterText").toString(), "ｘｃｈｇ");
        // The client sorts by sortText: the list's order.
        QString previous;
        for (const QJsonValue &item : items) {
            const QString sortText = item.toObject().value("sortText").toString();
            QVERIFY(previous < sortText);
            previous = sortText;
        }
    }

    void completionOnAnEmptyLineOffersEveryMnemonicInTheListsOrder()
    {
        Session session(QStringLiteral("\n    \n"));
        QCOMPARE(labels(session.completion(1, 4)), ListMatch::sortedMnemonics());
    }

    void documentsFollowTheirEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonArray>("changes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << "MOV" << QJsonArray{QJsonObject{{"text", "ADD\nSUB"}}} << "ADD\nSUB";
        QTest::newRow("insert") << "MOV AX,BX" << QJsonArray{rangeChange(0, 0, 0, 0, "L1: ")} << "L1: MOV AX,BX";
        QTest::newRow("replace across lines")
            << "MOV\r\nADD\r\nSUB" << QJsonArray{rangeChange(0, 2, 2, 1, "X")} << "MOXUB";
        QTest::newRow("in order") << "abc"
                                  << QJsonArray{rangeChange(0, 3, 0, 3, "\nd"), rangeChange(1, 0, 1, 1, "e"),
                                                rangeChange(0, 0, 0, 1, "")}
                                  << "bc\ne";
        QTest::newRow("to the end after the last line break") << "MOV\n"
                                                              << QJsonArray{rangeChange(0, 0, 1, 0, "NOP")} << "NOP";
        QTest::newRow("the position after the end") << "MOV\n"
                                                    << QJsonArray{rangeChange(1, 0, 1, 0, "NOP")} << "MOV\nNOP";
        QTest::newRow("after an emoji") << "😀a" << QJsonArray{rangeChange(0, 2, 0, 3, "b")} << "😀b";
        // Past a line's end is its end: what an editor sends for a change up to the end of a line it trimmed.
        QTest::newRow("past the line's end") << "MOV\n😀" << QJsonArray{rangeChange(0, 4, 0, 4, "X")} << "MOVX\n😀";
        QTest::newRow("ending past the line's end")
            << "MOV AX,BX\r\nNOP" << QJsonArray{rangeChange(0, 3, 0, 400, "")} << "MOV\r\nNOP";
        QTest::newRow("many changes, last first")
            << "a\nb\nc\nd"
            << QJsonArray{rangeChange(3, 0, 3, 1, "D"), rangeChange(2, 1, 2, 1, "\r\n"), rangeChange(0, 0, 0, 1, "A")}
            << "A\nb\nc\r\n\nD";
        QTest::newRow("a line break joined") << "a\rb" << QJsonArray{rangeChange(1, 0, 1, 0, "\n")} << "a\r\nb";
    }

    void documentsFollowTheirEdits()
    {
        QFETCH(QString, text);
        QFETCH(QJsonArray, changes);
        QFETCH(QString, expected);
        Session session(text);
        session.change(changes);
        QCOMPARE(session.server.documentText(Uri), std::optional<QString>(expected));
        QVERIFY(session.reported.isEmpty());
    }

    void anEditOutsideTheTextForgetsTheDocument_data()
    {
        QTest::addColumn<QJsonArray>("changes");
        QTest::newRow("past the last line") << QJsonArray{rangeChange(5, 0, 5, 0, "X")};
        QTest::newRow("end before start") << QJsonArray{rangeChange(0, 2, 0, 1, "X")};
        QTest::newRow("inside a surrogate pair") << QJsonArray{rangeChange(1, 1, 1, 1, "X")};
        QTest::newRow("a good change, then a bad one")
            << QJsonArray{rangeChange(0, 0, 0, 0, "X"), rangeChange(9, 0, 9, 0, "X")};
        QTest::newRow("no text") << QJsonArray{QJsonObject{{"range", rangeChange(0, 0, 0, 0, "").value("range")}}};
        QTest::newRow("a range that is no object") << QJsonArray{QJsonObject{{"range", 3}, {"text", "X"}}};
    }

    void anEditOutsideTheTextForgetsTheDocument()
    {
        QFETCH(QJsonArray, changes);
        Session session(QStringLiteral("MOV\n😀"));
        session.change(changes);
        QCOMPARE(session.server.documentText(Uri), std::nullopt);
        QCOMPARE(session.reported.size(), 1);
        QVERIFY(session.reported.first().contains(Uri));
        // Asked about it, the server answers nothing rather than a word of a text it no longer knows.
        QVERIFY(session.hover(0, 0).isEmpty());
        QVERIFY(session.completion(0, 1).isEmpty());
    }

    void closedAndUnknownDocumentsAnswerNothing()
    {
        Session session(QStringLiteral("MOV"));
        QVERIFY(!session.hover(0, 0).isEmpty());
        answerTo(session.server, json(notificationMessage("textDocument/didClose",
                                                          QJsonObject{{"textDocument", QJsonObject{{"uri", Uri}}}})));
        QCOMPARE(session.server.documentText(Uri), std::nullopt);
        const QJsonValue hover = session.ask("textDocument/hover", at(0, 0));
        QVERIFY(hover.isNull());
        QCOMPARE(session.ask("textDocument/completion", at(0, 0)).toObject().value("items").toArray().size(), 0);
        session.change({rangeChange(0, 0, 0, 0, "X")});
        QCOMPARE(session.reported.size(), 1);
        QCOMPARE(session.server.documentText(Uri), std::nullopt);
    }

    void linesFollowEveryEdit()
    {
        // Random edits of a text of line breaks of every kind; after each, the document's lines and the lines an
        // edit reports as replaced (applied to a copy, as the checker keeps them) agree with the text's own lines.
        QRandomGenerator random(1234);
        const QStringList pieces = {"\r", "\n", "\r\n", "MOV", "ax", "😀", "", "\n\r"};
        QString text = "MOV AX,BX\r\nNOP\rHLT\n\nINT 21H";
        TextDocument document(text);
        QStringList kept = referenceLines(text);
        for (int round = 0; round < 3000; ++round) {
            const qsizetype start = random.bounded(text.size() + 1);
            const qsizetype end = start + random.bounded(std::min<qsizetype>(text.size() - start, 6) + 1);
            QString inserted;
            for (int i = random.bounded(4); i > 0; --i)
                inserted += pieces[random.bounded(pieces.size())];
            text.replace(start, end - start, inserted);
            const TextDocument::LineEdit edit = document.replace(start, end, inserted);
            QVERIFY(edit.first >= 0 && edit.first + edit.removed <= kept.size());
            kept.remove(edit.first, edit.removed);
            const QList<QStringView> lines = document.lines(edit.first, edit.inserted);
            for (qsizetype i = 0; i < lines.size(); ++i)
                kept.insert(edit.first + i, lines[i].toString());
            const QStringList expected = referenceLines(text);
            QCOMPARE(kept, expected);
            QCOMPARE(document.lineCount(), expected.size());
            // A line is read whole wherever the gap stands.
            const qsizetype probe = random.bounded(expected.size());
            // Positions count along a line in each encoding without the gap moving, wherever it stands.
            const qsizetype offset = random.bounded(expected[probe].size() + 1);
            for (const SourceText::Encoding encoding :
                 {SourceText::Encoding::Utf8, SourceText::Encoding::Utf16, SourceText::Encoding::Utf32})
                QCOMPARE(document.character(probe, offset, encoding),
                         SourceText::characterInLine(expected[probe], offset, encoding));
            QCOMPARE(document.line(probe).toString(), expected[probe]);
        }
        QCOMPARE(document.text(), text);
    }

    void diagnosticsArePublishedForEachVersion()
    {
        Session session(QStringLiteral("NOP\n"));
        QList<QJsonObject> published = session.take("textDocument/publishDiagnostics");
        QCOMPARE(published.size(), 1);
        QCOMPARE(published[0].value("uri").toString(), Uri);
        QCOMPARE(published[0].value("version").toInt(), 1);
        QVERIFY(published[0].value("diagnostics").isArray());
        QVERIFY(diagnosticsOf(published[0]).isEmpty());

        // One didChange of several changes: one publication, for its version.
        session.change({rangeChange(1, 0, 1, 0, "start: MOV DS,1234H"), rangeChange(0, 0, 0, 0, "\n")});
        published = session.take("textDocument/publishDiagnostics");
        QCOMPARE(published.size(), 1);
        QCOMPARE(published[0].value("version").toInt(), 2);
        const QList<QJsonObject> found = diagnosticsOf(published[0]);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].value("severity").toInt(), 1);
        QCOMPARE(found[0].value("source").toString(), "kestrava");
        QVERIFY(!found[0].value("code").toString().isEmpty());
        QVERIFY(!found[0].value("message").toString().isEmpty());
        const QJsonObject range = found[0].value("range").toObject();
        QCOMPARE(range.value("start").toObject().value("line").toInt(), 2);
        QCOMPARE(range.value("end").toObject().value("line").toInt(), 2);
        QVERIFY(range.value("start").toObject().value("character").toInt() >= 7);

        // Mended: an empty list, not silence.
        session.change({rangeChange(2, 11, 2, 13, "AX")});
        published = session.take("textDocument/publishDiagnostics");
        QCOMPARE(published.size(), 1);
        QCOMPARE(diagnosticsOf(published[0]), {});

        session.change({rangeChange(2, 11, 2, 13, "DS")});
        QCOMPARE(diagnosticsOf(session.take("textDocument/publishDiagnostics").value(0)).size(), 1);
        session.close();
        published = session.take("textDocument/publishDiagnostics");
        QCOMPARE(published.size(), 1);
        QCOMPARE(published[0].value("uri").toString(), Uri);
        QCOMPARE(diagnosticsOf(published[0]), {});
    }

    void editsGiveTheFindingsOfTheWholeText()
    {
        // The findings after many small edits, a few to a didChange as several cursors send them, are those of the
        // final text opened afresh.
        QRandomGenerator random(99);
        // Findings on lines of their own, which edits later cut, join and move.
        const QStringList pieces = {"\nMOV DS,1234H\n",
                                    "MOV AX,BX",
                                    "\n",
                                    "\r\n",
                                    "\r\nPUSH 5\r\n",
                                    "; x",
                                    "",
                                    "\nMOV ES,DS\n",
                                    "L1: ",
                                    "\nMOV [SI],[DI]\n",
                                    "😀",
                                    "X DW 5\n",
                                    "\nMOV AL,X\n"};
        Session session(QStringLiteral("MOV DS,1234H\nNOP\n"));
        QString text = *session.server.documentText(Uri);
        qsizetype found = 0;
        for (int round = 0; round < 300; ++round) {
            QJsonArray changes;
            for (int count = 1 + random.bounded(4); count > 0; --count) {
                const QStringList lines = referenceLines(text);
                // A place on a line, not inside a surrogate pair, and its offset in the text.
                const auto place = [&](int line, int from) {
                    int character = from + random.bounded(int(lines[line].size()) - from + 1);
                    if (character > 0 && character < lines[line].size() && lines[line][character].isLowSurrogate())
                        --character;
                    return std::max(character, from);
                };
                const auto offset = [&](int line, int character) {
                    qsizetype at = 0;
                    for (int i = 0; i < line; ++i) {
                        at += lines[i].size();
                        at += text.mid(at, 2) == "\r\n" ? 2 : 1;
                    }
                    return at + character;
                };
                const int line = random.bounded(int(lines.size()));
                const int character = place(line, 0);
                const int endLine = std::min<int>(line + random.bounded(2), int(lines.size()) - 1);
                const int endCharacter = place(endLine, endLine == line ? character : 0);
                const QString inserted = pieces[random.bounded(pieces.size())];
                changes.append(rangeChange(line, character, endLine, endCharacter, inserted));
                const qsizetype from = offset(line, character);
                text.replace(from, offset(endLine, endCharacter) - from, inserted);
            }
            session.change(changes);
            QCOMPARE(session.server.documentText(Uri), std::optional<QString>(text));
            const QList<QJsonObject> edited = diagnosticsOf(session.take("textDocument/publishDiagnostics").last());
            Session fresh(text);
            QCOMPARE(edited, diagnosticsOf(fresh.take("textDocument/publishDiagnostics").value(0)));
            found += edited.size();
        }
        QVERIFY2(found > 300, qPrintable(QString::number(found)));
    }

    void idsComeBackAsWritten_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("past 2^53") << QByteArray("9007199254740993");
        QTest::newRow("past 2^64") << QByteArray("123456789012345678901234567890");
        QTest::newRow("negative") << QByteArray("-7");
        QTest::newRow("with an exponent") << QByteArray("1e2");
        QTest::newRow("a string with escapes") << QByteArray("\"a\\\"b\\u00e9 \\ud83d\\ude00\"");
    }

    void idsComeBackAsWritten()
    {
        QFETCH(QByteArray, id);
        Session session(QStringLiteral("MOV AX,BX"));
        for (const QByteArray &method : {QByteArray("textDocument/hover"), QByteArray("no/such")}) {
            const QByteArray body = "{ \"params\" : {\"textDocument\":{\"uri\":\"" + Uri.toUtf8() +
                                    "\"},\"position\":{\"line\":0,\"character\":0}}, \"id\" : " + id +
                                    " , \"jsonrpc\":\"2.0\",\"method\":\"" + method + "\"}";
            const std::vector<QByteArray> sent = session.server.handle(body);
            QCOMPARE(sent.size(), std::size_t(1));
            QVERIFY2(sent[0].startsWith("{\"jsonrpc\":\"2.0\",\"id\":" + id + ','), sent[0].constData());
        }
    }

    void loneSurrogatesAreNeverEchoedAsEscapes()
    {
        Session session;
        // Written as a client may write them: escaped, each surrogate alone.
        const QByteArray loneHigh = QByteArray("\\u") + "d800";
        const QByteArray loneLow = QByteArray("\\u") + "dc00";
        const QByteArray item = "{\"label\":\"x" + loneHigh + "y\",\"kind\":14}";
        const std::vector<QByteArray> resolved = session.server.handle(
            "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"completionItem/resolve\",\"params\":" + item + "}");
        QCOMPARE(resolved.size(), std::size_t(1));
        QVERIFY2(!resolved[0].contains(loneHigh) && resolved[0].isValidUtf8(), resolved[0].constData());
        QCOMPARE(QJsonDocument::fromJson(resolved[0]).object().value("result").toObject().value("label").toString(),
                 QStringLiteral("x\uFFFDy"));

        const std::vector<QByteArray> published = session.server.handle(
            "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":{\"uri\":"
            "\"file:///" +
            loneLow + ".asm\",\"languageId\":\"asm\",\"version\":1,\"text\":\"MOV DS,1" + loneLow + "\"}}}");
        QCOMPARE(published.size(), std::size_t(1));
        QVERIFY2(!published[0].contains(loneLow) && published[0].isValidUtf8(), published[0].constData());
    }

    void documentsNotKeptAreToldToTheUser()
    {
        Session session;
        for (int i = 0; i < LanguageServer::MaxDocuments; ++i)
            session.open(QStringLiteral("file:///d%1.asm").arg(i), QStringLiteral("NOP"));
        session.take("window/showMessage");
        session.open(QStringLiteral("file:///one-more.asm"), QStringLiteral("NOP"));
        QList<QJsonObject> told = session.take("window/showMessage");
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].value("type").toInt(), 2);
        QVERIFY(told[0].value("message").toString().contains("one-more.asm"));
        QVERIFY(session.reported.last().contains("one-more.asm"));

        Session big;
        big.open(Uri, QString(LanguageServer::MaxDocumentSize + 1, u'x'));
        QCOMPARE(big.server.documentText(Uri), std::nullopt);
        QCOMPARE(big.take("window/showMessage").size(), 1);
        big.open(Uri, QStringLiteral("NOP"));
        big.change({rangeChange(0, 0, 0, 0, "X")});
        big.change({rangeChange(9, 0, 9, 0, "X")});
        told = big.take("window/showMessage");
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].value("message").toString().contains("a change outside the text"));
        // And later changes to it, which the server cannot place, are no more messages in the editor.
        big.change({rangeChange(0, 0, 0, 0, "X")});
        QCOMPARE(big.take("window/showMessage").size(), 0);

        Session garbled;
        for (int i = 0; i < 3; ++i) {
            const Sent sent = sentFor(garbled.server, "{\"jsonrpc\":\"2.0\",\"method\":\"x\",\"params\":\"\xff\"}");
            QCOMPARE(errorCode(sent.answer), -32700);
            QCOMPARE(sent.notifications.size(), i == 0 ? 1 : 0);
            if (i == 0)
                QCOMPARE(sent.notifications[0].value("params").toObject().value("type").toInt(), 1);
        }
        QCOMPARE(garbled.reported.size(), 3);
    }

    void memoryHoldsItsBoundInBytes_data()
    {
        // Texts of the shapes that cost the checker most a line or a character, and one that costs it least.
        QTest::addColumn<QString>("line");
        QTest::newRow("empty lines") << QString();
        QTest::newRow("short instructions") << QStringLiteral(" nop");
        QTest::newRow("data of many values") << QStringLiteral("x db 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
        QTest::newRow("program lines") << QStringLiteral("again:  mov ax, [bx+si+2]   ; \u53d6\u6570");
        QTest::newRow("one long word") << QString(100000, u'x');
        // %1 is the line's number: a name of its own on each line.
        QTest::newRow("a label and a short jump to it") << QStringLiteral("L%1: JMP SHORT L%1");
        QTest::newRow("a variable") << QStringLiteral("V%1 DB 1");
    }

    void memoryHoldsItsBoundInBytes()
    {
        // Documents of 128 Ki characters until the bound in bytes (here 64 MiB) refuses one: what is counted stays
        // within the bound, and the heap holds no more than what is counted.
        QFETCH(QString, line);
        constexpr qsizetype Bound = 64 * 1024 * 1024;
        QString text;
        for (int i = 0; text.size() + line.size() + 8 < 128 * 1024; ++i)
            text += (line.contains(u'%') ? line.arg(i) : line) + u'\n';
        const qsizetype before = heapInUse();
        std::optional<qsizetype> held;
        {
            LanguageServer server(QStringLiteral("9.9"), {}, Bound);
            sentFor(server, json(requestMessage(1, "initialize", QJsonObject{{"capabilities", QJsonObject()}})));
            int kept = 0;
            for (; kept < 100; ++kept) {
                const QString uri = QStringLiteral("file:///big%1.asm").arg(kept);
                const Sent sent = sentFor(
                    server,
                    json(notificationMessage(
                        "textDocument/didOpen",
                        QJsonObject{{"textDocument", QJsonObject{{"uri", uri}, {"version", 1}, {"text", text}}}})));
                if (!server.documentText(uri)) {
                    QCOMPARE(sent.notifications.size(), 2);
                    QCOMPARE(sent.notifications[0].value("method").toString(), "window/showMessage");
                    break;
                }
            }
            QVERIFY(kept >= 1);
            QVERIFY(server.memoryKept() <= Bound);
            // Refused at the limit: one more would not have fitted.
            QVERIFY(server.memoryKept() + server.memoryKept() / kept > Bound);
#if !defined(__SANITIZE_ADDRESS__)
            held = heapInUse() - before;
            QVERIFY2(*held <= server.memoryKept() + 1024 * 1024,
                     qPrintable(QStringLiteral("%1 bytes held for %2 counted").arg(*held).arg(server.memoryKept())));
#endif
            // A document that grows past the bound is forgotten, and said so.
            const Sent grown = sentFor(
                server,
                json(notificationMessage(
                    "textDocument/didChange",
                    QJsonObject{{"textDocument", QJsonObject{{"uri", "file:///big0.asm"}, {"version", 2}}},
                                {"contentChanges", QJsonArray{rangeChange(0, 0, 0, 0, QString(Bound / 32, u'y'))}}})));
            QCOMPARE(grown.notifications.size(), 2);
            QCOMPARE(grown.notifications[0].value("method").toString(), "window/showMessage");
            QCOMPARE(server.documentText("file:///big0.asm"), std::nullopt);
            QVERIFY(server.memoryKept() <= Bound);
        }
    }

    void signatureHelpNamesTheOperandBeingTyped_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("character");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<QString>("heading");
        QTest::newRow("after the mnemonic") << "MOV " << 4 << ""
                                            << "MOV OPD,OPS" << 0 << QList<int>{4, 7, 8, 11} << "数据传送指令 MOV";
        QTest::newRow("after the comma") << "  mov ax," << 9 << ""
                                         << "MOV OPD,OPS" << 1 << QList<int>{4, 7, 8, 11} << "数据传送指令 MOV";
        QTest::newRow("the second of an entry's forms")
            << "pop " << 4 << ""
            << "POP OPD" << 0 << QList<int>{4, 7} << "堆栈操作指令 PUSH和POP";
        QTest::newRow("operands in Chinese, UTF-8")
            << "XLAT " << 5 << "utf-8"
            << "XLAT 表名" << 0 << QList<int>{5, 11} << "换码指令 XLAT(Translate)";
        QTest::newRow("operands in Chinese, UTF-16")
            << "XLAT " << 5 << ""
            << "XLAT 表名" << 0 << QList<int>{5, 7} << "换码指令 XLAT(Translate)";
        QTest::newRow("in a comment") << "NOP ; MOV AX," << 13 << ""
                                      << "" << 0 << QList<int>{} << "";
        QTest::newRow("the mnemonic itself") << "MOV" << 2 << ""
                                             << "" << 0 << QList<int>{} << "";
    }

    void signatureHelpNamesTheOperandBeingTyped()
    {
        QFETCH(QString, line);
        QFETCH(int, character);
        QFETCH(QString, encoding);
        QFETCH(QString, label);
        QFETCH(int, parameter);
        QFETCH(QList<int>, offsets);
        QFETCH(QString, heading);
        Session session(line, capabilities(encoding, {}));
        const QJsonValue help = session.ask("textDocument/signatureHelp", at(0, character));
        if (label.isEmpty()) {
            QVERIFY2(help.isNull(), qPrintable(QJsonDocument(help.toObject()).toJson()));
            return;
        }
        const QJsonObject answer = help.toObject();
        const QJsonArray signatures = answer.value("signatures").toArray();
        const QJsonObject active = signatures.at(answer.value("activeSignature").toInt()).toObject();
        QCOMPARE(active.value("label").toString(), label);
        QCOMPARE(active.value("documentation").toString(), heading);
        QCOMPARE(answer.value("activeParameter").toInt(), parameter);
        QList<int> found;
        for (const QJsonValue &each : active.value("parameters").toArray())
            for (const QJsonValue &offset : each.toObject().value("label").toArray())
                found.append(offset.toInt());
        QCOMPARE(found, offsets);
    }

    void memoryIsBoundedByTheDocumentsKept()
    {
        Session session;
        for (int i = 0; i <= LanguageServer::MaxDocuments; ++i)
            session.open(QStringLiteral("file:///d%1.asm").arg(i), QStringLiteral("NOP"));
        QVERIFY(session.server.documentText(QStringLiteral("file:///d%1.asm").arg(LanguageServer::MaxDocuments - 1)));
        QCOMPARE(session.server.documentText(QStringLiteral("file:///d%1.asm").arg(LanguageServer::MaxDocuments)),
                 std::nullopt);
        QCOMPARE(session.reported.size(), 1);
        // An open document may be opened again; a closed one makes room.
        session.open(QStringLiteral("file:///d0.asm"), QStringLiteral("HLT"));
        QCOMPARE(session.reported.size(), 1);

        Session growing(QStringLiteral("NOP"));
        const QString block(1024 * 1024, u'x');
        for (int i = 0; i < 4; ++i)
            growing.change({rangeChange(0, 0, 0, 0, block)});
        QCOMPARE(growing.server.documentText(Uri), std::nullopt);
        QCOMPARE(growing.reported.size(), 1);
    }
};

QTEST_GUILESS_MAIN(LanguageServerTest)
#include "tst_languageserver.moc"
