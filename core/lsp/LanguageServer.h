// The language server: hover, completion and signature help of the 8086 mnemonics in assembly source, and the
// checks' findings as diagnostics, on stdin and stdout.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/lsp/SourceText.h"
#include "core/lsp/TextDocument.h"
#include "core/masm/Check.h"

class LanguageServer
{
public:
    // Bounds on what a client can make the server keep: documents, characters in one, and the bytes of them all
    // (text, line index and the checker's model, as documentCost counts them).
    static constexpr int MaxDocuments = 256;
    static constexpr qsizetype MaxDocumentSize = 4 * 1024 * 1024;
    static constexpr qsizetype MaxMemory = qsizetype(1024) * 1024 * 1024;

    // version goes into serverInfo; each diagnostic line goes to `report` (stderr when served); the documents are
    // kept within maxMemory bytes.
    explicit LanguageServer(QString version, std::function<void(const QString &)> report = {},
                            qsizetype maxMemory = MaxMemory);

    // Handles one message's body; returns the bodies to send for it, in order: its response if it asks for one,
    // then what it gave rise to (diagnostics, messages for the user).
    std::vector<QByteArray> handle(const QByteArray &body);

    // Whether the client sent exit, and the status the process ends with then.
    bool exited() const { return m_exited; }
    int exitStatus() const { return m_shutDown ? 0 : 1; }
    // The text kept for an open document; none for one not open.
    std::optional<QString> documentText(const QString &uri) const;
    // The bytes the open documents are counted at, against the bound.
    qsizetype memoryKept() const { return m_kept; }
    // What a document of that text is counted at: its text and line index as kept, its key, and the checker's
    // model of it.
    static qsizetype documentCost(const QString &uri, const TextDocument &text);

    // Serves the client on the two streams until exit or the end of the input; returns the exit status.
    static int serve(std::FILE *in, std::FILE *out, const QString &version);

private:
    struct Open
    {
        // The checker keeps no copy: it reads the lines it needs from the document during replaceLines, one view
        // at a time, as TextDocument::line's view lasts until the next call. The Open stays where it was made.
        explicit Open(QString content)
            : text(std::move(content)), checker([this](qsizetype line) { return text.line(line); })
        {
        }
        TextDocument text;
        Masm::Checker checker;
        // The version the client gave with the text, as JSON text; empty for none.
        QByteArray version;
        qsizetype cost = 0;
    };

    // Requests, hover and completion answer with JSON text: what is the same in every answer is made once as text
    // and put together with the rest, not built as objects for each request. `id` is the request's id as the
    // client wrote it.
    QByteArray request(const QByteArray &id, const QString &method, const QJsonValue &params, const QByteArray &body);
    void notification(const QString &method, const QJsonValue &params);
    void send(QByteArrayView method, QByteArrayView params);
    // Tells the user, in the editor and on stderr: type 1 is an error, 2 a warning.
    void tell(int type, const QString &text);
    void publish(const QString &uri, Open *document);

    QJsonObject initialize(const QJsonObject &params);
    std::optional<QByteArray> hover(const QJsonObject &params, QString &wrong);
    std::optional<QByteArray> completion(const QJsonObject &params, QString &wrong);
    std::optional<QByteArray> signatureHelp(const QJsonObject &params, QString &wrong);
    void open(const QJsonObject &params);
    void change(const QJsonObject &params);
    void close(const QJsonObject &params);
    void forget(const QString &uri, const QString &why);
    void recount(const QString &uri, Open &document);
    // The document and the line and offset a request's position names; none when it names nothing there.
    struct Place
    {
        const TextDocument *document = nullptr;
        qsizetype line = 0;
        qsizetype offset = 0;
    };
    std::optional<Place> place(const QJsonObject &params, QString &wrong) const;
    QByteArray range(QStringView line, qsizetype lineNumber, SourceText::Word word) const;
    QJsonObject markup(const QString &text, bool markdown) const;
    // Reads the description texts when first needed; false when the program lacks them.
    bool fieldsRead();
    // The completion item of the index'th mnemonic in the list, in lower case or not, full width or not, as JSON
    // text without its edit and its closing brace; and its label as JSON text, for the edit.
    struct Item
    {
        QByteArray open;
        QByteArray label;
    };
    const Item &item(qsizetype index, bool lower, bool wide);

    QString m_version;
    std::function<void(const QString &)> m_report;
    bool m_initialized = false;
    bool m_shutDown = false;
    bool m_exited = false;
    SourceText::Encoding m_encoding = SourceText::Encoding::Utf16;
    bool m_hoverMarkdown = false;
    std::unordered_map<QString, std::unique_ptr<Open>> m_documents;
    qsizetype m_maxMemory;
    qsizetype m_kept = 0;
    std::vector<QByteArray> m_outbox;
    bool m_toldInvalidUtf8 = false;
    // Read when first needed: the description texts, and the mnemonics in the list's order.
    std::vector<QString> m_fields;
    QStringList m_mnemonics;
    // What the answers are made of, made once as JSON text: hover contents by entry, completion items by item().
    QHash<int, QByteArray> m_hovers;
    std::vector<Item> m_items;
};
