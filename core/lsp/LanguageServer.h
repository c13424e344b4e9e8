// The language server: hover and completion of the 8086 mnemonics in assembly source, on stdin and stdout.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "core/lsp/SourceText.h"

class LanguageServer
{
public:
    // Bounds on what a client can make the server keep.
    static constexpr int MaxDocuments = 256;
    static constexpr qsizetype MaxDocumentSize = 4 * 1024 * 1024;

    // version goes into serverInfo; each diagnostic line goes to `report` (stderr when served).
    explicit LanguageServer(QString version, std::function<void(const QString &)> report = {});

    // Handles one message's body; returns the response's body to send, if it asks for one.
    std::optional<QByteArray> handle(const QByteArray &body);

    // Whether the client sent exit, and the status the process ends with then.
    bool exited() const { return m_exited; }
    int exitStatus() const { return m_shutDown ? 0 : 1; }
    // The text kept for an open document; none for one not open.
    std::optional<QString> documentText(const QString &uri) const;

    // Serves the client on the two streams until exit or the end of the input; returns the exit status.
    static int serve(std::FILE *in, std::FILE *out, const QString &version);

private:
    // Requests, hover and completion answer with JSON text: what is the same in every answer is made once as text
    // and put together with the rest, not built as objects for each request.
    QByteArray request(const QJsonValue &id, const QString &method, const QJsonValue &params);
    void notification(const QString &method, const QJsonValue &params);

    QJsonObject initialize(const QJsonObject &params);
    std::optional<QByteArray> hover(const QJsonObject &params, QString &wrong);
    std::optional<QByteArray> completion(const QJsonObject &params, QString &wrong);
    void open(const QJsonObject &params);
    void change(const QJsonObject &params);
    void close(const QJsonObject &params);
    void forget(const QString &uri, const QString &why);
    // The document and the line and offset a request's position names; none when it names nothing there.
    struct Place
    {
        const SourceText::Document *document = nullptr;
        qsizetype line = 0;
        qsizetype offset = 0;
    };
    std::optional<Place> place(const QJsonObject &params, QString &wrong) const;
    QByteArray range(QStringView line, qsizetype lineNumber, SourceText::Word word) const;
    QJsonObject markup(const QString &text, bool markdown) const;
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
    QHash<QString, SourceText::Document> m_documents;
    // Read when first needed: the description texts, and the mnemonics in the list's order.
    std::vector<QString> m_fields;
    QStringList m_mnemonics;
    // What the answers are made of, made once as JSON text: hover contents by entry, completion items by item().
    QHash<int, QByteArray> m_hovers;
    std::vector<Item> m_items;
};
