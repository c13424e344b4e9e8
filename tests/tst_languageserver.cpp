// The language server's logic without a process: lifecycle, documents and their edits, hover, completion, positions.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "core/lsp/LanguageServer.h"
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

// The server's answer to a message, read back from the text it would send; a text that is not one JSON object
// fails the test.
std::optional<QJsonObject> answerTo(LanguageServer &server, const QByteArray &body)
{
    const std::optional<QByteArray> text = server.handle(body);
    if (!text)
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(*text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        QTest::qFail(qPrintable(QStringLiteral("not one JSON object: ") + QString::fromUtf8(*text)), __FILE__,
                     __LINE__);
        return QJsonObject();
    }
    return document.object();
}

int errorCode(const std::optional<QJsonObject> &answer)
{
    return answer ? answer->value("error").toObject().value("code").toInt() : 0;
}

// A server initialized with the given capabilities, with one document open, and the lines it reported.
struct Session
{
    QStringList reported;
    LanguageServer server{QStringLiteral("9.9"), [this](const QString &line) { reported.append(line); }};
    int next = 100;

    explicit Session(const QString &text = {}, const QJsonObject &capabilities = {})
    {
        answerTo(server, json(requestMessage(1, "initialize", QJsonObject{{"capabilities", capabilities}})));
        answerTo(server, json(notificationMessage("initialized", QJsonObject())));
        if (!text.isNull())
            open(Uri, text);
    }

    void open(const QString &uri, const QString &text)
    {
        answerTo(server,
                 json(notificationMessage(
                     "textDocument/didOpen",
                     QJsonObject{{"textDocument",
                                  QJsonObject{{"uri", uri}, {"languageId", "asm"}, {"version", 1}, {"text", text}}}})));
    }

    void change(const QJsonArray &changes)
    {
        answerTo(server,
                 json(notificationMessage("textDocument/didChange",
                                          QJsonObject{{"textDocument", QJsonObject{{"uri", Uri}, {"version", 2}}},
                                                      {"contentChanges", changes}})));
    }

    QJsonValue ask(const QString &method, const QJsonValue &params)
    {
        const std::optional<QJsonObject> answer = answerTo(server, json(requestMessage(next++, method, params)));
        return answer ? answer->value("result") : QJsonValue(QJsonValue::Undefined);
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
        QTest::newRow("past the line's end") << "MOV" << 4 << "" << 0 << 0;
        QTest::newRow("past the line's end, far") << "MOV" << 100000 << "" << 0 << 0;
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
        QTest::newRow("past the line's end") << "mo" << 3 << QStringList{} << 0;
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
        QCOMPARE(edit.value("range").toObject().value("end").toObject(), position(0, character));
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
        QTest::newRow("past the line's end") << QJsonArray{rangeChange(0, 4, 0, 4, "X")};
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
