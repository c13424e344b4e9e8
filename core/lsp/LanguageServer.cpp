// The language server: hover, completion and signature help of the 8086 mnemonics in assembly source, and the
// checks' findings as diagnostics, on stdin and stdout.
#include "core/lsp/LanguageServer.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>

#include "core/lsp/LspTransport.h"
#include "core/table/InstructionTable.h"
#include "core/table/ListMatch.h"
#include "core/text/Escaping.h"

namespace {

// The protocol's error codes.
constexpr int ParseError = -32700;
constexpr int InvalidRequest = -32600;
constexpr int MethodNotFound = -32601;
constexpr int InvalidParams = -32602;
constexpr int ServerNotInitialized = -32002;

constexpr int TextDocumentSyncIncremental = 2;
constexpr int CompletionItemKeyword = 14;
constexpr int DiagnosticError = 1;
constexpr int MessageError = 1;
constexpr int MessageWarning = 2;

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

// A text as a JSON string. A lone surrogate (a client may send one escaped) becomes U+FFFD: escaped again, it
// would make the message invalid for a strict reader.
QByteArray jsonString(QStringView text)
{
    QByteArray string;
    string.reserve(text.size() + 2);
    string.append('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"' || c == u'\\') {
            string.append('\\').append(static_cast<char>(c));
        } else if (c < 0x20) {
            static const char digits[] = "0123456789abcdef";
            string.append("\\u00").append(digits[c >> 4]).append(digits[c & 15]);
        } else if (c < 0x80) {
            string.append(static_cast<char>(c));
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            string.append(text.sliced(i, 2).toUtf8());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            string.append("\xef\xbf\xbd");
        } else {
            string.append(text.sliced(i, 1).toUtf8());
        }
    }
    return string.append('"');
}

// The text of a top-level member of a JSON object as the client wrote it, or empty; `body` is known to be JSON.
// Ids are echoed so: a number parsed and written again may change (past 64 bits), a string may hold lone
// surrogates.
QByteArray memberText(QByteArrayView body, QLatin1StringView name)
{
    qsizetype i = 0;
    const auto space = [&] {
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r'))
            ++i;
    };
    // Past one value, nested or not; strings are skipped whole so that no bracket inside one counts.
    const auto skipValue = [&] {
        int depth = 0;
        do {
            space();
            if (i >= body.size())
                return;
            const char c = body[i];
            if (c == '"') {
                for (++i; i < body.size() && body[i] != '"'; ++i)
                    i += body[i] == '\\' ? 1 : 0;
                ++i;
            } else if (c == '{' || c == '[') {
                ++depth;
                ++i;
            } else if (c == '}' || c == ']') {
                --depth;
                ++i;
            } else {
                while (i < body.size() && !QByteArrayView(",}] \t\r\n").contains(body[i]))
                    ++i;
            }
            space();
            if (depth > 0 && i < body.size() && (body[i] == ',' || body[i] == ':'))
                ++i;
        } while (depth > 0 && i < body.size());
    };
    QByteArray found;
    space();
    if (i >= body.size() || body[i] != '{')
        return found;
    ++i;
    for (;;) {
        space();
        if (i >= body.size() || body[i] != '"')
            return found;
        const qsizetype keyStart = i;
        skipValue();
        const QByteArrayView key = body.sliced(keyStart, i - keyStart).trimmed();
        space();
        ++i; // the colon
        space();
        const qsizetype valueStart = i;
        skipValue();
        // A key written with escapes is read as JSON to compare it.
        const bool named = key.contains('\\')
                               ? QJsonDocument::fromJson("[" + key.toByteArray() + "]").array().at(0).toString() == name
                               : key == "\"" + QByteArray(name.data(), name.size()) + '"';
        if (named)
            found = body.sliced(valueStart, i - valueStart).trimmed().toByteArray();
        if (i >= body.size() || body[i] != ',')
            return found;
        ++i;
    }
}

// JSON text as a client wrote it, with each escaped lone surrogate made U+FFFD, as jsonString does.
QByteArray wellFormed(QByteArray json)
{
    const auto surrogate = [&](qsizetype at, bool high) {
        if (at + 6 > json.size() || json[at] != '\\' || (json[at + 1] | 0x20) != 'u' || (json[at + 2] | 0x20) != 'd')
            return false;
        const char third = static_cast<char>(json[at + 3] | 0x20);
        return high ? (third >= '8' && third <= 'b') : (third >= 'c' && third <= 'f');
    };
    for (qsizetype i = 0; i + 1 < json.size(); ++i) {
        if (json[i] != '\\')
            continue;
        if (surrogate(i, true) && surrogate(i + 6, false)) {
            i += 11;
        } else if (surrogate(i, true) || surrogate(i, false)) {
            json.replace(i, 6, "\\ufffd");
            i += 5;
        } else {
            ++i; // the escaped character, a backslash among them
        }
    }
    return json;
}

// A response with its result, given as JSON text.
QByteArray result(const QByteArray &id, QByteArrayView value)
{
    QByteArray message = "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":";
    message.reserve(message.size() + value.size() + 1);
    message.append(value);
    return message.append('}');
}

QByteArray error(const QByteArray &id, int code, const QString &text)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"error\":{\"code\":" + QByteArray::number(code) +
           ",\"message\":" + jsonString(text) + "}}";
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

// The document's version as JSON text, for the diagnostics published for it; empty for none.
QByteArray versionText(const QJsonObject &identifier)
{
    const std::optional<qint64> version = unsignedInteger(identifier.value(QLatin1StringView("version")));
    return version ? QByteArray::number(*version) : QByteArray();
}

// Full-width punctuation separates as its ordinary form does; the same characters end a word as in SourceText.
bool separates(QChar c)
{
    return c.isSpace() || QStringView(u",:;'\"[]()+-*/<>=!&|~^{}").contains(InstructionTable::narrowed(c));
}

bool isPrefix(QStringView word)
{
    static const int rep = InstructionTable::entryFor(u"REP");
    static const int lock = InstructionTable::entryFor(u"LOCK");
    const int entry = InstructionTable::entryFor(InstructionTable::normalizedKey(word));
    return entry != 0 && (entry == rep || entry == lock);
}

// The end of the word at the offset if a mnemonic may stand there, found from the offset outwards: before a
// mnemonic stand at most prefixes and a label with its colon, so on a long line of operands, data or comment the
// look ends at the first comma, quote, semicolon or other word, and never reads what follows the word. A word
// longer than every mnemonic is none. Whether one does stand there is wordInMnemonicPlace's verdict on the line
// up to that end.
std::optional<qsizetype> mnemonicWordEnd(QStringView line, qsizetype offset)
{
    static const qsizetype longest = [] {
        qsizetype length = 0;
        for (const InstructionTable::Key &key : InstructionTable::Keys)
            length = std::max<qsizetype>(length, qsizetype(std::strlen(key.mnemonic)));
        return length;
    }();
    if (offset < 0 || offset > line.size())
        return std::nullopt;
    qsizetype start = offset;
    while (start > 0 && !separates(line[start - 1]) && offset - start <= longest)
        --start;
    qsizetype end = offset;
    while (end < line.size() && !separates(line[end]) && end - start <= longest)
        ++end;
    if (end - start > longest)
        return std::nullopt;
    const auto skipSpace = [&](qsizetype i) {
        while (i > 0 && line[i - 1].isSpace())
            --i;
        return i;
    };
    qsizetype i = skipSpace(start);
    while (i > 0) {
        if (InstructionTable::narrowed(line[i - 1]) == u':') {
            // A label: one word from the line's start.
            i = skipSpace(i - 1);
            while (i > 0 && !separates(line[i - 1]))
                --i;
            return skipSpace(i) == 0 ? std::optional<qsizetype>(end) : std::nullopt;
        }
        qsizetype word = i;
        while (word > 0 && !separates(line[word - 1]) && i - word <= longest)
            --word;
        if (word == i || !isPrefix(line.sliced(word, i - word)))
            return std::nullopt;
        i = skipSpace(word);
    }
    return end;
}

// The format lines of an entry's name-and-format text: "格式: MOV OPD,OPS" and the lines under it up to the blank
// one, without their marks ("----  POP OPD" is POP OPD).
QStringList formatLines(const QString &field)
{
    QStringList found;
    bool inFormat = false;
    for (QStringView line : QStringView(field).split(u'\n')) {
        line = line.trimmed();
        if (!inFormat) {
            if (line.startsWith(u"格式:")) {
                inFormat = true;
                found.append(line.sliced(3).trimmed().toString());
            }
            continue;
        }
        if (line.startsWith(u"----"))
            line = line.sliced(4).trimmed();
        if (line.isEmpty())
            break;
        found.append(line.toString());
    }
    return found;
}

// A format line's mnemonics (ROL/ROR/RCL/RCR) and its operands' places in it. A line that lists mnemonics alone
// ("CLC  STC  CMC") has none.
struct FormatLine
{
    QStringList names;
    std::vector<std::pair<qsizetype, qsizetype>> operands;
};

FormatLine formatParts(QStringView format)
{
    FormatLine parts;
    const qsizetype space = format.indexOf(u' ');
    for (const QStringView name : format.first(space < 0 ? format.size() : space).split(u'/'))
        parts.names.append(name.toString());
    if (space < 0 || format.indexOf(u"  ") >= 0)
        return parts;
    qsizetype start = space + 1;
    while (start <= format.size()) {
        qsizetype end = format.indexOf(u',', start);
        if (end < 0)
            end = format.size();
        parts.operands.emplace_back(start, end);
        start = end + 1;
    }
    return parts;
}

} // namespace

LanguageServer::LanguageServer(QString version, std::function<void(const QString &)> report, qsizetype maxMemory)
    : m_version(std::move(version)), m_report(std::move(report)), m_maxMemory(maxMemory)
{
    if (!m_report)
        m_report = [](const QString &) {};
}

std::vector<QByteArray> LanguageServer::handle(const QByteArray &body)
{
    m_outbox.clear();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (!QByteArrayView(body).isValidUtf8()) {
            m_outbox.push_back(error("null", ParseError, QStringLiteral("a message that is not UTF-8")));
            // Once in the editor: it may be a document the server now does not know, or one edit of it missed.
            const QString text = QStringLiteral("a message that is not UTF-8 was not read");
            if (!m_toldInvalidUtf8)
                tell(MessageError, text);
            else
                m_report(text);
            m_toldInvalidUtf8 = true;
        } else {
            m_outbox.push_back(error("null", ParseError, QStringLiteral("not JSON: %1").arg(parseError.errorString())));
        }
        return std::move(m_outbox);
    }
    if (!document.isObject()) {
        m_outbox.push_back(error("null", InvalidRequest, QStringLiteral("a message is one JSON object")));
        return std::move(m_outbox);
    }
    const QJsonObject message = document.object();
    const QJsonValue id = message.value(QLatin1StringView("id"));
    const bool hasId = message.contains(QLatin1StringView("id"));
    const QJsonValue method = message.value(QLatin1StringView("method"));
    if (hasId && !id.isString() && !id.isDouble()) {
        m_outbox.push_back(error("null", InvalidRequest, QStringLiteral("an id is a number or a string")));
        return std::move(m_outbox);
    }
    const QByteArray idText = hasId ? memberText(body, QLatin1StringView("id")) : QByteArray("null");
    if (!method.isString()) {
        // A response to a request of ours: the server sends none, so there is nothing to match it with.
        if (hasId && (message.contains(QLatin1StringView("result")) || message.contains(QLatin1StringView("error"))))
            return {};
        m_outbox.push_back(error(idText, InvalidRequest, QStringLiteral("a message without a method")));
        return std::move(m_outbox);
    }
    const QJsonValue params = message.value(QLatin1StringView("params"));
    if (!hasId)
        notification(method.toString(), params);
    else
        m_outbox.insert(m_outbox.begin(), request(idText, method.toString(), params, body));
    return std::move(m_outbox);
}

QByteArray LanguageServer::request(const QByteArray &id, const QString &method, const QJsonValue &params,
                                   const QByteArray &body)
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
    } else if (method == QLatin1StringView("textDocument/signatureHelp")) {
        answer = signatureHelp(params.toObject(), wrong);
    } else if (method == QLatin1StringView("completionItem/resolve")) {
        // Items come whole: resolving one gives it back as the client wrote it.
        if (!params.isObject())
            wrong = QStringLiteral("completionItem/resolve takes a completion item");
        answer = wellFormed(memberText(body, QLatin1StringView("params")));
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

void LanguageServer::send(QByteArrayView method, QByteArrayView params)
{
    QByteArray message = "{\"jsonrpc\":\"2.0\",\"method\":\"";
    message.reserve(message.size() + method.size() + params.size() + 14);
    message.append(method).append("\",\"params\":").append(params).append('}');
    m_outbox.push_back(std::move(message));
}

void LanguageServer::tell(int type, const QString &text)
{
    m_report(text);
    send("window/showMessage", "{\"type\":" + QByteArray::number(type) +
                                   ",\"message\":" + jsonString(QStringLiteral("kestrava: ") + text) + '}');
}

void LanguageServer::publish(const QString &uri, Open *document)
{
    QByteArray params = "{\"uri\":" + jsonString(uri);
    if (document && !document->version.isEmpty())
        params += ",\"version\":" + document->version;
    params += ",\"diagnostics\":[";
    if (document) {
        bool first = true;
        const TextDocument &text = document->text;
        for (const Masm::Diagnostic &found : document->checker.diagnostics()) {
            const auto position = [&](qsizetype offset) {
                return "{\"line\":" + QByteArray::number(found.line) +
                       ",\"character\":" + QByteArray::number(text.character(found.line, offset, m_encoding)) + '}';
            };
            if (!first)
                params += ',';
            first = false;
            params += "{\"range\":{\"start\":" + position(found.start) + ",\"end\":" + position(found.end) +
                      "},\"severity\":" + QByteArray::number(DiagnosticError) + ",\"code\":" + jsonString(found.code) +
                      ",\"source\":\"kestrava\",\"message\":" + jsonString(found.message) + '}';
        }
    }
    params += "]}";
    send("textDocument/publishDiagnostics", params);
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
        {QStringLiteral("signatureHelpProvider"),
         QJsonObject{{QStringLiteral("triggerCharacters"), QJsonArray{QStringLiteral(" "), QStringLiteral(",")}}}},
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
    const auto found = m_documents.find(uri.toString());
    if (found == m_documents.end() || *line >= found->second->text.lineCount())
        return std::nullopt;
    const TextDocument &text = found->second->text;
    const std::optional<qsizetype> offset = SourceText::offsetInLine(text.line(*line), *character, m_encoding);
    if (!offset)
        return std::nullopt;
    return Place{&text, static_cast<qsizetype>(*line), *offset};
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

bool LanguageServer::fieldsRead()
{
    if (m_fields.empty())
        m_fields = InstructionTable::readFields();
    return !m_fields.empty();
}

std::optional<QByteArray> LanguageServer::hover(const QJsonObject &params, QString &wrong)
{
    const std::optional<Place> found = place(params, wrong);
    if (!found)
        return std::nullopt;
    const QStringView line = found->document->line(found->line);
    const std::optional<qsizetype> end = mnemonicWordEnd(line, found->offset);
    const std::optional<SourceText::Word> word =
        end ? SourceText::wordInMnemonicPlace(line.first(*end), found->offset) : std::nullopt;
    if (!word)
        return std::nullopt;
    const int entry =
        InstructionTable::entryFor(InstructionTable::normalizedKey(line.sliced(word->start, word->end - word->start)));
    if (entry == 0)
        return std::nullopt;
    if (!fieldsRead())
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
    const std::optional<qsizetype> end = found ? mnemonicWordEnd(line, found->offset) : std::nullopt;
    const std::optional<SourceText::Word> typed =
        end ? SourceText::typedInMnemonicPlace(line.first(*end), found->offset) : std::nullopt;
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

std::optional<QByteArray> LanguageServer::signatureHelp(const QJsonObject &params, QString &wrong)
{
    const std::optional<Place> found = place(params, wrong);
    if (!found)
        return std::nullopt;
    const QStringView line = found->document->line(found->line);
    // What follows the caret cannot change which operand it is in.
    const std::optional<Masm::OperandPlace> operand = Masm::operandAt(line.first(found->offset), found->offset);
    if (!operand)
        return std::nullopt;
    const int entry = InstructionTable::entryFor(operand->mnemonic);
    if (entry == 0)
        return std::nullopt;
    if (!fieldsRead())
        return std::nullopt;
    const QString heading = InstructionTable::heading(m_fields, entry);
    QByteArray signatures;
    // The first form of the mnemonic typed (POP OPD for POP in the entry of PUSH and POP), else the first.
    int active = -1;
    int index = 0;
    for (const QString &format : formatLines(m_fields[InstructionTable::formatField(entry)])) {
        const FormatLine parts = formatParts(format);
        if (active < 0 && parts.names.contains(operand->mnemonic))
            active = index;
        QByteArray parameters;
        for (const auto &[start, end] : parts.operands) {
            if (!parameters.isEmpty())
                parameters += ',';
            parameters += "{\"label\":[" + QByteArray::number(SourceText::characterInLine(format, start, m_encoding)) +
                          ',' + QByteArray::number(SourceText::characterInLine(format, end, m_encoding)) + "]}";
        }
        if (!signatures.isEmpty())
            signatures += ',';
        signatures += "{\"label\":" + jsonString(format) + ",\"documentation\":" + jsonString(heading) +
                      ",\"parameters\":[" + parameters + "]}";
        ++index;
    }
    return "{\"signatures\":[" + signatures + "],\"activeSignature\":" + QByteArray::number(std::max(active, 0)) +
           ",\"activeParameter\":" + QByteArray::number(operand->operand) + '}';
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
    const QString key = uri.toString();
    const QString shown = Escaping::shown(key, 120);
    // Opened again: the new text takes the old one's place.
    if (const auto old = m_documents.find(key); old != m_documents.end()) {
        m_kept -= old->second->cost;
        m_documents.erase(old);
    }
    if (m_documents.size() >= MaxDocuments) {
        tell(MessageWarning,
             QStringLiteral("%1 documents are open already; %2 is not kept").arg(MaxDocuments).arg(shown));
        return publish(key, nullptr);
    }
    QString content = text.toString();
    if (content.size() > MaxDocumentSize) {
        tell(MessageWarning,
             QStringLiteral("a text longer than %1 characters is not kept: %2").arg(MaxDocumentSize).arg(shown));
        return publish(key, nullptr);
    }
    auto kept = std::make_unique<Open>(std::move(content));
    const qsizetype cost = documentCost(key, kept->text);
    if (m_kept + cost > m_maxMemory) {
        tell(MessageWarning, QStringLiteral("the open documents would take more than %1 MiB; %2 is not kept")
                                 .arg(m_maxMemory / (1024 * 1024))
                                 .arg(shown));
        return publish(key, nullptr);
    }
    kept->checker.replaceLines(0, 0, kept->text.lineCount());
    kept->version = versionText(document);
    kept->cost = cost;
    m_kept += cost;
    Open *opened = m_documents.emplace(key, std::move(kept)).first->second.get();
    publish(key, opened);
}

void LanguageServer::change(const QJsonObject &params)
{
    const QJsonObject identifier = at(params, QLatin1StringView("textDocument"));
    const QString uri = identifier.value(QLatin1StringView("uri")).toString();
    const auto found = m_documents.find(uri);
    if (found == m_documents.end()) {
        m_report(QStringLiteral("didChange of a document not open: %1").arg(Escaping::shown(uri, 120)));
        return;
    }
    const QJsonValue changes = params.value(QLatin1StringView("contentChanges"));
    if (!changes.isArray())
        return forget(uri, QStringLiteral("a didChange without contentChanges"));
    Open &document = *found->second;
    TextDocument &text = document.text;
    // The lines the changes replaced, as one span: [first, end) of the text now in place of `removed` lines of the
    // text before. The checker is handed it once: a call may cost it the whole program (names defined anywhere
    // count everywhere), so many cursors' changes are one call, not one each.
    qsizetype first = -1;
    qsizetype end = 0;
    qsizetype removed = 0;
    const auto replaced = [&](qsizetype at, qsizetype count, qsizetype inserted) {
        if (first < 0) {
            first = at;
            end = at + inserted;
            removed = count;
            return;
        }
        const qsizetype start = std::min(first, at);
        const qsizetype stop = std::max(end, at + count);
        // Lines the span takes in besides the change's own were the text's before.
        removed += (first - start) + (stop - end);
        first = start;
        end = stop + inserted - count;
    };
    const qsizetype linesBefore = text.lineCount();
    for (const QJsonValue &value : changes.toArray()) {
        const QJsonObject change = value.toObject();
        const QJsonValue replacement = change.value(QLatin1StringView("text"));
        if (!replacement.isString())
            return forget(uri, QStringLiteral("a change without its text"));
        const QString inserted = replacement.toString();
        if (!change.contains(QLatin1StringView("range"))) {
            if (inserted.size() > MaxDocumentSize)
                return forget(uri, QStringLiteral("a text longer than %1 characters").arg(MaxDocumentSize));
            text = TextDocument(inserted);
            first = 0;
            end = text.lineCount();
            removed = linesBefore;
            continue;
        }
        const QJsonObject range = change.value(QLatin1StringView("range")).toObject();
        const auto offset = [&](QLatin1StringView name) -> std::optional<qsizetype> {
            const QJsonObject position = range.value(name).toObject();
            const std::optional<qint64> line = unsignedInteger(position.value(QLatin1StringView("line")));
            const std::optional<qint64> character = unsignedInteger(position.value(QLatin1StringView("character")));
            if (!line || !character)
                return std::nullopt;
            return text.offsetOf(*line, *character, m_encoding);
        };
        const std::optional<qsizetype> from = offset(QLatin1StringView("start"));
        const std::optional<qsizetype> to = offset(QLatin1StringView("end"));
        if (!from || !to || *from > *to)
            return forget(uri, QStringLiteral("a change outside the text"));
        if (text.size() - (*to - *from) + inserted.size() > MaxDocumentSize)
            return forget(uri, QStringLiteral("a text longer than %1 characters").arg(MaxDocumentSize));
        const TextDocument::LineEdit edit = text.replace(*from, *to, inserted);
        replaced(edit.first, edit.removed, edit.inserted);
    }
    if (first >= 0)
        document.checker.replaceLines(first, removed, end - first);
    document.version = versionText(identifier);
    recount(uri, document);
    if (m_kept > m_maxMemory)
        return forget(
            uri, QStringLiteral("the open documents would take more than %1 MiB").arg(m_maxMemory / (1024 * 1024)));
    publish(uri, &document);
}

qsizetype LanguageServer::documentCost(const QString &uri, const TextDocument &text)
{
    // The checker's model, measured on texts of 4 Mi characters (empty lines, short instructions, data lines of
    // many values, one long word, a name defined on each line): at most about 90 bytes a line, 190 more for a name
    // it defines, 100 for a short jump, and 1 to 2 a character. Counted above that, so that the bound holds for
    // what it keeps; tst_languageserver checks the heap against the count.
    constexpr qsizetype CheckerLine = 400;
    constexpr qsizetype CheckerCharacter = 8;
    constexpr qsizetype Entry = 128;
    return Entry + uri.size() * 2 + text.bytes() + text.lineCount() * CheckerLine + text.size() * CheckerCharacter;
}

void LanguageServer::recount(const QString &uri, Open &document)
{
    const qsizetype cost = documentCost(uri, document.text);
    m_kept += cost - document.cost;
    document.cost = cost;
}

std::optional<QString> LanguageServer::documentText(const QString &uri) const
{
    const auto found = m_documents.find(uri);
    return found == m_documents.end() ? std::nullopt : std::optional<QString>(found->second->text.text());
}

void LanguageServer::close(const QJsonObject &params)
{
    const QString uri = at(params, QLatin1StringView("textDocument")).value(QLatin1StringView("uri")).toString();
    const auto found = m_documents.find(uri);
    if (found == m_documents.end())
        return;
    m_kept -= found->second->cost;
    m_documents.erase(found);
    // The editor keeps what was published last until it is told otherwise.
    publish(uri, nullptr);
}

void LanguageServer::forget(const QString &uri, const QString &why)
{
    // The server and the client no longer agree on the text: answering from it would name wrong words.
    tell(MessageWarning, QStringLiteral("%1: the document is no longer kept: %2").arg(why, Escaping::shown(uri, 120)));
    if (const auto found = m_documents.find(uri); found != m_documents.end()) {
        m_kept -= found->second->cost;
        m_documents.erase(found);
    }
    publish(uri, nullptr);
}

int LanguageServer::serve(std::FILE *in, std::FILE *out, const QString &version)
{
    // A client that goes away ends the server through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const auto report = LspTransport::complain;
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
        for (const QByteArray &message : server.handle(incoming.body)) {
            if (!LspTransport::write(out, message)) {
                report(QStringLiteral("the output does not take the answer"));
                return 1;
            }
        }
        if (server.exited())
            return server.exitStatus();
    }
}
