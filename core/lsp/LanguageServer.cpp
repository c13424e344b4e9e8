// The language server: hover and completion of the 8086 mnemonics in assembly source, on stdin and stdout.
#include "core/lsp/LanguageServer.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>

#include "core/lsp/LspTransport.h"
#include "core/table/InstructionTable.h"
#include "core/table/ListMatch.h"
#include "core/text/Escaping.h"
#include "core/text/StandardStreams.h"

namespace {

// The protocol's error codes.
constexpr int ParseError = -32700;
constexpr int InvalidRequest = -32600;
constexpr int MethodNotFound = -32601;
constexpr int InvalidParams = -32602;
constexpr int ServerNotInitialized = -32002;

constexpr int TextDocumentSyncIncremental = 2;
constexpr int CompletionItemKeyword = 14;

// A JSON value's text, as it stands in a message.
QByteArray jsonText(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number >= -1e15 && number <= 1e15 && std::floor(number) == number)
            return QByteArray::number(static_cast<qint64>(number));
    }
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A response with its result, given as JSON text.
QByteArray result(const QJsonValue &id, QByteArrayView value)
{
    QByteArray message = "{\"jsonrpc\":\"2.0\",\"id\":" + jsonText(id) + ",\"result\":";
    message.reserve(message.size() + value.size() + 1);
    message.append(value);
    return message.append('}');
}

QByteArray error(const QJsonValue &id, int code, const QString &text)
{
    return jsonText(QJsonObject{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("id"), id},
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), text}}}});
}

// A value the protocol calls uinteger, as a line or character is.
std::optional<qint64> unsignedInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!(number >= 0 && number <= INT_MAX) || std::floor(number) != number)
        return std::nullopt;
    return static_cast<qint64>(number);
}

QJsonObject at(const QJsonObject &object, QLatin1StringView path)
{
    QJsonObject inner = object;
    for (const auto name : QLatin1StringView(path).tokenize(u'.'))
        inner = inner.value(name).toObject();
    return inner;
}

// The first of the kinds the client names, in its order of preference, that the server knows.
QString firstKnown(const QJsonValue &offered, const QStringList &known, const QString &otherwise)
{
    for (const QJsonValue &kind : offered.toArray()) {
        if (known.contains(kind.toString()))
            return kind.toString();
    }
    return otherwise;
}

} // namespace

LanguageServer::LanguageServer(QString version, std::function<void(const QString &)> report)
    : m_version(std::move(version)), m_report(std::move(report))
{
    if (!m_report)
        m_report = [](const QString &) {};
}

std::optional<QByteArray> LanguageServer::handle(const QByteArray &body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return error(QJsonValue::Null, ParseError, QStringLiteral("not JSON: %1").arg(parseError.errorString()));
    if (!document.isObject())
        return error(QJsonValue::Null, InvalidRequest, QStringLiteral("a message is one JSON object"));
    const QJsonObject message = document.object();
    const QJsonValue id = message.value(QLatin1StringView("id"));
    const bool hasId = message.contains(QLatin1StringView("id"));
    const QJsonValue method = message.value(QLatin1StringView("method"));
    if (hasId && !id.isString() && !id.isDouble())
        return error(QJsonValue::Null, InvalidRequest, QStringLiteral("an id is a number or a string"));
    if (!method.isString()) {
        // A response to a request of ours: the server sends none, so there is nothing to match it with.
        if (hasId && (message.contains(QLatin1StringView("result")) || message.contains(QLatin1StringView("error"))))
            return std::nullopt;
        return error(hasId ? id : QJsonValue(QJsonValue::Null), InvalidRequest,
                     QStringLiteral("a message without a method"));
    }
    const QJsonValue params = message.value(QLatin1StringView("params"));
    if (!hasId) {
        notification(method.toString(), params);
        return std::nullopt;
    }
    return request(id, method.toString(), params);
}

QByteArray LanguageServer::request(const QJsonValue &id, const QString &method, const QJsonValue &params)
{
    const bool isInitialize = method == QLatin1StringView("initialize");
    if (!m_initialized && !isInitialize)
        return error(id, ServerNotInitialized, QStringLiteral("initialize comes first"));
    if (m_shutDown)
        return error(id, InvalidRequest, QStringLiteral("the server is shut down"));
    if (isInitialize) {
        if (m_initialized)
            return error(id, InvalidRequest, QStringLiteral("the server is initialized already"));
        if (!params.isObject())
            return error(id, InvalidParams, QStringLiteral("initialize takes an object"));
        m_initialized = true;
        return result(id, jsonText(initialize(params.toObject())));
    }
    if (method == QLatin1StringView("shutdown")) {
        m_shutDown = true;
        return result(id, "null");
    }
    QString wrong;
    std::optional<QByteArray> answer;
    if (method == QLatin1StringView("textDocument/hover")) {
        answer = hover(params.toObject(), wrong);
    } else if (method == QLatin1StringView("textDocument/completion")) {
        answer = completion(params.toObject(), wrong);
    } else if (method == QLatin1StringView("completionItem/resolve")) {
        // Items come whole: resolving one gives it back as it is.
        if (!params.isObject())
            wrong = QStringLiteral("completionItem/resolve takes a completion item");
        answer = jsonText(params.toObject());
    } else {
        return error(id, MethodNotFound, QStringLiteral("unknown method %1").arg(Escaping::shown(method)));
    }
    if (!wrong.isEmpty())
        return error(id, InvalidParams, wrong);
    return result(id, answer ? QByteArrayView(*answer) : QByteArrayView("null"));
}

void LanguageServer::notification(const QString &method, const QJsonValue &params)
{
    if (method == QLatin1StringView("exit")) {
        m_exited = true;
        return;
    }
    // Before initialize and after shutdown, the protocol has notifications dropped.
    if (!m_initialized || m_shutDown)
        return;
    const QJsonObject object = params.toObject();
    if (method == QLatin1StringView("textDocument/didOpen"))
        open(object);
    else if (method == QLatin1StringView("textDocument/didChange"))
        change(object);
    else if (method == QLatin1StringView("textDocument/didClose"))
        close(object);
    // initialized, $/cancelRequest (every answer is given before the next message is read) and the rest: nothing.
}

QJsonObject LanguageServer::initialize(const QJsonObject &params)
{
    const QJsonObject capabilities = params.value(QLatin1StringView("capabilities")).toObject();
    const QString encoding = firstKnown(
        at(capabilities, QLatin1StringView("general")).value(QLatin1StringView("positionEncodings")),
        {QStringLiteral("utf-8"), QStringLiteral("utf-16"), QStringLiteral("utf-32")}, QStringLiteral("utf-16"));
    m_encoding = encoding == QLatin1StringView("utf-8")    ? SourceText::Encoding::Utf8
                 : encoding == QLatin1StringView("utf-32") ? SourceText::Encoding::Utf32
                                                           : SourceText::Encoding::Utf16;
    const QStringList kinds = {QStringLiteral("markdown"), QStringLiteral("plaintext")};
    m_hoverMarkdown =
        firstKnown(at(capabilities, QLatin1StringView("textDocument.hover")).value(QLatin1StringView("contentFormat")),
                   kinds, QStringLiteral("plaintext")) == kinds[0];
    const QJsonObject serverCapabilities{
        {QStringLiteral("positionEncoding"), encoding},
        {QStringLiteral("textDocumentSync"),
         QJsonObject{{QStringLiteral("openClose"), true}, {QStringLiteral("change"), TextDocumentSyncIncremental}}},
        {QStringLiteral("hoverProvider"), true},
        {QStringLiteral("completionProvider"), QJsonObject{{QStringLiteral("resolveProvider"), false}}},
    };
    return {{QStringLiteral("capabilities"), serverCapabilities},
            {QStringLiteral("serverInfo"), QJsonObject{{QStringLiteral("name"), QStringLiteral("kestrava")},
                                                       {QStringLiteral("version"), m_version}}}};
}

std::optional<LanguageServer::Place> LanguageServer::place(const QJsonObject &params, QString &wrong) const
{
    const QJsonValue uri = at(params, QLatin1StringView("textDocument")).value(QLatin1StringView("uri"));
    const QJsonObject position = params.value(QLatin1StringView("position")).toObject();
    const std::optional<qint64> line = unsignedInteger(position.value(QLatin1StringView("line")));
    const std::optional<qint64> character = unsignedInteger(position.value(QLatin1StringView("character")));
    if (!uri.isString() || !line || !character) {
        wrong = QStringLiteral("expected textDocument.uri and a position of two unsigned integers");
        return std::nullopt;
    }
    const auto found = m_documents.constFind(uri.toString());
    if (found == m_documents.constEnd() || *line >= found->lineCount())
        return std::nullopt;
    const std::optional<qsizetype> offset = SourceText::offsetInLine(found->line(*line), *character, m_encoding);
    if (!offset)
        return std::nullopt;
    return Place{&*found, static_cast<qsizetype>(*line), *offset};
}

QByteArray LanguageServer::range(QStringView line, qsizetype lineNumber, SourceText::Word word) const
{
    const QByteArray number = QByteArray::number(lineNumber);
    const auto position = [&](qsizetype offset) {
        return "{\"line\":" + number +
               ",\"character\":" + QByteArray::number(SourceText::characterInLine(line, offset, m_encoding)) + '}';
    };
    return "{\"start\":" + position(word.start) + ",\"end\":" + position(word.end) + '}';
}

QJsonObject LanguageServer::markup(const QString &text, bool markdown) const
{
    if (!markdown)
        return {{QStringLiteral("kind"), QStringLiteral("plaintext")}, {QStringLiteral("value"), text}};
    // A fenced block keeps line breaks and alignment, shows in the editor's fixed-width font (VS Code wraps it in
    // the hover box) and reads nothing inside as Markdown; its fence is longer than any run of backticks in the
    // text.
    qsizetype longest = 0;
    for (qsizetype i = 0, run = 0; i < text.size(); ++i) {
        run = text[i] == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString fence(std::max<qsizetype>(3, longest + 1), u'`');
    return {{QStringLiteral("kind"), QStringLiteral("markdown")},
            {QStringLiteral("value"), fence + QStringLiteral("text\n") + text +
                                          (text.endsWith(u'\n') ? QString() : QStringLiteral("\n")) + fence}};
}

std::optional<QByteArray> LanguageServer::hover(const QJsonObject &params, QString &wrong)
{
    const std::optional<Place> found = place(params, wrong);
    if (!found)
        return std::nullopt;
    const QStringView line = found->document->line(found->line);
    const std::optional<SourceText::Word> word = SourceText::wordInMnemonicPlace(line, found->offset);
    if (!word)
        return std::nullopt;
    const int entry =
        InstructionTable::entryFor(InstructionTable::normalizedKey(line.sliced(word->start, word->end - word->start)));
    if (entry == 0)
        return std::nullopt;
    if (m_fields.empty())
        m_fields = InstructionTable::readFields();
    if (m_fields.empty())
        return std::nullopt;
    auto contents = m_hovers.constFind(entry);
    if (contents == m_hovers.constEnd())
        contents =
            m_hovers.insert(entry, jsonText(markup(InstructionTable::entryText(m_fields, entry), m_hoverMarkdown)));
    return "{\"contents\":" + *contents + ",\"range\":" + range(line, found->line, *word) + '}';
}

std::optional<QByteArray> LanguageServer::completion(const QJsonObject &params, QString &wrong)
{
    QByteArray items;
    const std::optional<Place> found = place(params, wrong);
    const QStringView line = found ? found->document->line(found->line) : QStringView();
    const std::optional<SourceText::Word> typed =
        found ? SourceText::typedInMnemonicPlace(line, found->offset) : std::nullopt;
    if (typed) {
        if (m_fields.empty())
            m_fields = InstructionTable::readFields();
        if (m_mnemonics.isEmpty())
            m_mnemonics = ListMatch::sortedMnemonics();
        const QStringView text = line.sliced(typed->start, typed->end - typed->start);
        const QString start = InstructionTable::normalizedKey(text);
        // Offered as typed: in lower case after a lower-case letter, and matched in full width after a full-width one.
        const bool lower = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLower(); });
        const bool wide = std::any_of(text.begin(), text.end(), InstructionTable::isWide);
        const QByteArray wordRange = range(line, found->line, *typed);
        for (qsizetype i = 0; i < m_mnemonics.size(); ++i) {
            if (!m_mnemonics[i].startsWith(start))
                continue;
            const Item &item = this->item(i, lower, wide);
            if (!items.isEmpty())
                items += ',';
            items += item.open;
            items += ",\"textEdit\":{\"range\":" + wordRange + ",\"newText\":" + item.label + "}}";
        }
    }
    if (!wrong.isEmpty())
        return std::nullopt;
    return "{\"isIncomplete\":false,\"items\":[" + items + "]}";
}

const LanguageServer::Item &LanguageServer::item(qsizetype index, bool lower, bool wide)
{
    // The same few items are asked for again and again as a word is typed; their text is made once.
    if (m_items.empty())
        m_items.resize(static_cast<size_t>(m_mnemonics.size()) * 4);
    Item &made = m_items[static_cast<size_t>(index) * 4 + (lower ? 2 : 0) + (wide ? 1 : 0)];
    if (!made.open.isEmpty())
        return made;
    const QString &mnemonic = m_mnemonics[index];
    const QString label = lower ? mnemonic.toLower() : mnemonic;
    const int entry = InstructionTable::entryFor(mnemonic);
    QJsonObject item{
        {QStringLiteral("label"), label},
        {QStringLiteral("kind"), CompletionItemKeyword},
        {QStringLiteral("sortText"), QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'))},
    };
    if (wide)
        item.insert(QStringLiteral("filterText"), InstructionTable::widened(label));
    if (!m_fields.empty()) {
        item.insert(QStringLiteral("detail"), InstructionTable::heading(m_fields, entry));
        const QString explanation = InstructionTable::lineFeeds(m_fields[InstructionTable::explanationField(entry)]);
        // Plain text whatever the client prefers: VS Code's details pane wraps it and keeps its spaces, where a
        // fenced block would run off behind a scroll bar, and Neovim's preview shows documentation as it comes.
        if (!explanation.isEmpty())
            item.insert(QStringLiteral("documentation"), markup(explanation, false));
    }
    made.open = jsonText(item);
    made.open.chop(1); // the closing brace: the edit follows
    made.label = jsonText(QJsonValue(label));
    return made;
}

void LanguageServer::open(const QJsonObject &params)
{
    const QJsonObject document = params.value(QLatin1StringView("textDocument")).toObject();
    const QJsonValue uri = document.value(QLatin1StringView("uri"));
    const QJsonValue text = document.value(QLatin1StringView("text"));
    if (!uri.isString() || !text.isString()) {
        m_report(QStringLiteral("didOpen without textDocument.uri and text: ignored"));
        return;
    }
    if (!m_documents.contains(uri.toString()) && m_documents.size() >= MaxDocuments) {
        m_report(QStringLiteral("%1 documents are open already; %2 is not kept")
                     .arg(MaxDocuments)
                     .arg(Escaping::shown(uri.toString(), 120)));
        return;
    }
    m_documents.insert(uri.toString(), SourceText::Document(text.toString()));
}

void LanguageServer::change(const QJsonObject &params)
{
    const QString uri = at(params, QLatin1StringView("textDocument")).value(QLatin1StringView("uri")).toString();
    const auto found = m_documents.find(uri);
    if (found == m_documents.end()) {
        m_report(QStringLiteral("didChange of a document not open: %1").arg(Escaping::shown(uri, 120)));
        return;
    }
    const QJsonValue changes = params.value(QLatin1StringView("contentChanges"));
    if (!changes.isArray())
        return forget(uri, QStringLiteral("a didChange without contentChanges"));
    SourceText::Document &document = *found;
    for (const QJsonValue &value : changes.toArray()) {
        const QJsonObject change = value.toObject();
        const QJsonValue text = change.value(QLatin1StringView("text"));
        if (!text.isString())
            return forget(uri, QStringLiteral("a change without its text"));
        qsizetype start = 0;
        qsizetype end = document.text().size();
        if (change.contains(QLatin1StringView("range"))) {
            const QJsonObject range = change.value(QLatin1StringView("range")).toObject();
            const auto offset = [&](QLatin1StringView name) -> std::optional<qsizetype> {
                const QJsonObject position = range.value(name).toObject();
                const std::optional<qint64> line = unsignedInteger(position.value(QLatin1StringView("line")));
                const std::optional<qint64> character = unsignedInteger(position.value(QLatin1StringView("character")));
                if (!line || !character)
                    return std::nullopt;
                return document.offsetOf(*line, *character, m_encoding);
            };
            const std::optional<qsizetype> from = offset(QLatin1StringView("start"));
            const std::optional<qsizetype> to = offset(QLatin1StringView("end"));
            if (!from || !to || *from > *to)
                return forget(uri, QStringLiteral("a change outside the text"));
            start = *from;
            end = *to;
        }
        const QString replacement = text.toString();
        if (document.text().size() - (end - start) + replacement.size() > MaxDocumentSize)
            return forget(uri, QStringLiteral("a text longer than %1 characters").arg(MaxDocumentSize));
        document.replace(start, end, replacement);
    }
}

std::optional<QString> LanguageServer::documentText(const QString &uri) const
{
    const auto found = m_documents.constFind(uri);
    return found == m_documents.constEnd() ? std::nullopt : std::optional<QString>(found->text());
}

void LanguageServer::close(const QJsonObject &params)
{
    m_documents.remove(at(params, QLatin1StringView("textDocument")).value(QLatin1StringView("uri")).toString());
}

void LanguageServer::forget(const QString &uri, const QString &why)
{
    // The server and the client no longer agree on the text: answering from it would name wrong words.
    m_report(QStringLiteral("%1: the document is no longer kept: %2").arg(why, Escaping::shown(uri, 120)));
    m_documents.remove(uri);
}

int LanguageServer::serve(std::FILE *in, std::FILE *out, const QString &version)
{
    // A client that goes away ends the server through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const auto report = StandardStreams::say;
    LanguageServer server(version, report);
    for (;;) {
        const LspTransport::Incoming incoming = LspTransport::read(in);
        if (incoming.kind == LspTransport::Incoming::Broken) {
            report(incoming.problem);
            return 1;
        }
        if (incoming.kind == LspTransport::Incoming::End) {
            if (server.exitStatus() != 0)
                report(QStringLiteral("the input ended without shutdown and exit"));
            return server.exitStatus();
        }
        if (const std::optional<QByteArray> answer = server.handle(incoming.body)) {
            if (!LspTransport::write(out, *answer)) {
                report(QStringLiteral("the output does not take the answer"));
                return 1;
            }
        }
        if (server.exited())
            return server.exitStatus();
    }
}
