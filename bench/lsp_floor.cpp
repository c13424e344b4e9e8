// The floor for the language server: the least server that does the same protocol work. It reads each message,
// parses its JSON, keeps the open documents' texts, and answers a request with the result kestrava gave to it,
// recorded beforehand: the same text to write, without the work of finding it.
//   lsp_floor INITIALIZE_ANSWER HOVER_ANSWER COMPLETION_ANSWER   (files holding kestrava's answers' bodies)
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

bool readMessage(QByteArray &body)
{
    char line[256];
    long length = -1;
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strcmp(line, "\r\n") == 0)
            break;
        if (std::strncmp(line, "Content-Length: ", 16) == 0)
            length = std::strtol(line + 16, nullptr, 10);
    }
    if (length < 0 || length > 4 * 1024 * 1024)
        return false;
    body.resize(length);
    return std::fread(body.data(), 1, static_cast<size_t>(length), stdin) == static_cast<size_t>(length);
}

QJsonValue recorded(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue::Null;
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1StringView("result"));
}

void answer(const QJsonValue &id, const QJsonValue &result)
{
    const QJsonObject message{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                              {QStringLiteral("id"), id},
                              {QStringLiteral("result"), result}};
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    std::printf("Content-Length: %lld\r\n\r\n", static_cast<long long>(body.size()));
    std::fwrite(body.constData(), 1, static_cast<size_t>(body.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fputs("usage: lsp_floor INITIALIZE_ANSWER HOVER_ANSWER COMPLETION_ANSWER\n", stderr);
        return 2;
    }
    const QHash<QString, QJsonValue> results{{QStringLiteral("initialize"), recorded(argv[1])},
                                             {QStringLiteral("textDocument/hover"), recorded(argv[2])},
                                             {QStringLiteral("textDocument/completion"), recorded(argv[3])}};
    QHash<QString, QString> documents;
    QByteArray body;
    while (readMessage(body)) {
        const QJsonObject message = QJsonDocument::fromJson(body).object();
        const QString method = message.value(QLatin1StringView("method")).toString();
        const QJsonObject document =
            message.value(QLatin1StringView("params")).toObject().value(QLatin1StringView("textDocument")).toObject();
        if (method == QLatin1StringView("exit"))
            return 0;
        if (method == QLatin1StringView("textDocument/didOpen"))
            documents.insert(document.value(QLatin1StringView("uri")).toString(),
                             document.value(QLatin1StringView("text")).toString());
        else if (method == QLatin1StringView("textDocument/didClose"))
            documents.remove(document.value(QLatin1StringView("uri")).toString());
        else if (message.contains(QLatin1StringView("id")))
            answer(message.value(QLatin1StringView("id")), results.value(method, QJsonValue::Null));
    }
    return 1;
}
