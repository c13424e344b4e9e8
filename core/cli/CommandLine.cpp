// The command line: look-ups answered in the terminal, and the mnemonic the window opens on.
#include "core/cli/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <vector>

#include "core/cli/SourceCheck.h"
#include "core/lsp/LanguageServer.h"
#include "core/table/InstructionTable.h"
#include "core/table/ListMatch.h"
#include "core/table/Words.h"
#include "core/text/Escaping.h"
#include "core/text/StandardStreams.h"

#ifndef KESTRAVA_VERSION
#define KESTRAVA_VERSION "0"
#endif

namespace CommandLine {

namespace {

// More suggestions than this end in "…": "J" alone starts 32 mnemonics.
constexpr int MaxSuggestions = 10;

struct Options
{
    QCommandLineOption print{QStringLiteral("print"),
                             QStringLiteral("Print the entry's name and format, then its explanation: of a mnemonic, "
                                            "a register or flag (ax, zf), a MASM directive or operator (assume, "
                                            ".model, dup), or a DOS or BIOS call (\"int 21h 09h\", 21h/9, 10h,0eh)."),
                             QStringLiteral("WORD")};
    QCommandLineOption find{QStringLiteral("find"),
                            QStringLiteral("List the mnemonics whose texts contain TEXT, each with its entry's "
                                           "heading."),
                            QStringLiteral("TEXT")};
    QCommandLineOption list{QStringLiteral("list"), QStringLiteral("List the 116 mnemonics.")};
    QCommandLineOption check{QStringLiteral("check"),
                             QStringLiteral("Check MASM source files for what the 8086 cannot execute; print each "
                                            "finding as FILE:LINE:COLUMN: 错误: MESSAGE [CODE], the column in "
                                            "characters from 1 (a tab is one). Files in UTF-8 or GBK.")};
    QCommandLineOption lsp{QStringLiteral("lsp"),
                           QStringLiteral("Serve editors as a language server on stdin and stdout: hover and "
                                          "completion of mnemonics.")};
    // Language clients add it to the server's command line (vscode-languageclient's stdio transport); the server
    // talks on stdin and stdout anyway.
    QCommandLineOption stdio{QStringLiteral("stdio"), QStringLiteral("With --lsp: talk on stdin and stdout.")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the program's version.")};

    explicit Options(QCommandLineParser &parser)
    {
        parser.setApplicationDescription(
            QStringLiteral("Kestrava, an 8086 instruction reference.\n"
                           "Without an option it opens the lookup window, on MNEMONIC if one is given, as if it\n"
                           "were typed into the search box; while the window is open in this session, a new start\n"
                           "hands MNEMONIC over to it and ends. Mnemonics match in any case and width.\n"
                           "Exit status: 0 done, 1 not found or not written, 2 a mistake on the command line;\n"
                           "--check FILE...: 0 nothing found, 1 a finding, 2 a file that could not be read."));
        stdio.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOptions({print, find, list, check, lsp, stdio, help, version});
        parser.addPositionalArgument(QStringLiteral("MNEMONIC"),
                                     QStringLiteral("The mnemonic to open the window on (at most 16 characters); "
                                                    "after --check, the files to check."),
                                     QStringLiteral("[MNEMONIC]"));
    }
};

// Options of Qt's own that the window's application takes out of the command line itself (-platform, -display,
// -style …); they decide nothing here.
bool isQtOption(QStringView name, bool &takesValue)
{
    static const QStringList withValue = {QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
                                          QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
                                          QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
                                          QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
                                          QStringLiteral("display"),         QStringLiteral("geometry"),
                                          QStringLiteral("style"),           QStringLiteral("stylesheet")};
    static const QStringList alone = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                      QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync")};
    static const QStringList joined = {QStringLiteral("style="), QStringLiteral("stylesheet="),
                                       QStringLiteral("qmljsdebugger=")};
    takesValue = withValue.contains(name);
    return takesValue || alone.contains(name) ||
           std::any_of(joined.cbegin(), joined.cend(), [name](const QString &start) { return name.startsWith(start); });
}

QStringList decodedArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(Escaping::decodeArgument(argv[i]));
    if (arguments.isEmpty())
        arguments.append(QStringLiteral("kestrava"));
    return arguments;
}

// The arguments without Qt's own options; the values of -display and -platform go to `qt` where one is given (the
// last, as Qt takes them). A Qt option that takes a value but ends the line without one goes to `lacking`.
QStringList withoutQtOptions(const QStringList &arguments, Request *qt = nullptr, QString *lacking = nullptr)
{
    QStringList kept{arguments.constFirst()};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) {
            kept.append(arguments.mid(i));
            break;
        }
        // The value of --print or --find stays what it is, whatever it looks like.
        const QString &previous = kept.constLast();
        if (kept.size() > 1 && (previous == QLatin1String("--print") || previous == QLatin1String("--find"))) {
            kept.append(argument);
            continue;
        }
        bool takesValue = false;
        if (argument.startsWith(u'-') && argument.size() > 1) {
            const QStringView name = QStringView(argument).sliced(argument.startsWith(QLatin1String("--")) ? 2 : 1);
            if (isQtOption(name, takesValue)) {
                if (takesValue && i + 1 == arguments.size() && lacking)
                    *lacking = argument;
                if (takesValue && ++i < arguments.size() && qt) {
                    if (name == QLatin1String("display"))
                        qt->display = arguments[i];
                    else if (name == QLatin1String("platform"))
                        qt->platform = arguments[i];
                }
                continue;
            }
        }
        kept.append(argument);
    }
    return kept;
}

// The answer on standard output: Found, or Failed where it could not be written.
int answer(const QString &text)
{
    return StandardStreams::writeOut(text.toUtf8()) ? Found : Failed;
}

void complain(const QString &text)
{
    StandardStreams::writeError(text.toUtf8());
}

// The parser names the program as it was started; the help names it as it is installed.
QString helpText(const QCommandLineParser &parser)
{
    const QString text = parser.helpText();
    return QStringLiteral("Usage: kestrava [options] [MNEMONIC]") + text.sliced(text.indexOf(u'\n'));
}

int usageError(const QCommandLineParser &parser, const QString &message)
{
    complain(QStringLiteral("kestrava: %1\n\n%2").arg(message, helpText(parser)));
    return UsageError;
}

QString parseError(const QCommandLineParser &parser)
{
    // The parser's own message repeats the argument whole; an unknown option is shown bounded instead.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &name = unknown.constFirst();
        return QStringLiteral("unknown option %1%2")
            .arg(QLatin1String(name.size() == 1 ? "-" : "--"), Escaping::shown(name));
    }
    return Escaping::shown(parser.errorText(), 120);
}

int printEntry(const QString &given)
{
    const QString argument = given.trimmed();
    int entry = InstructionTable::entryFor(InstructionTable::normalizedKey(argument));
    // A mnemonic wins; then a register, directive or call, or an explicit form that an entry answers (LODSB).
    if (const Words::Word *word = entry == 0 ? Words::find(argument) : nullptr) {
        if (word->kind != Words::Kind::Alias)
            return answer(Words::text(*word));
        entry = InstructionTable::entryFor(word->target);
    }
    // An interrupt alone ("int 21h") lists the functions that have a text.
    if (entry == 0) {
        QString functions;
        for (const Words::Word *function : Words::functionsOf(argument))
            functions += function->names.constFirst() + u'\t' + Words::heading(*function) + u'\n';
        if (!functions.isEmpty())
            return answer(functions);
    }
    if (entry == 0) {
        QString message = QStringLiteral("kestrava: no instruction %1").arg(Escaping::shown(argument));
        QStringList suggestions = startingLike(argument);
        if (!suggestions.isEmpty()) {
            if (suggestions.size() > MaxSuggestions) {
                suggestions = suggestions.mid(0, MaxSuggestions);
                suggestions.append(QStringLiteral("…"));
            }
            message += QStringLiteral("; did you mean %1?").arg(suggestions.join(QLatin1String(", ")));
        }
        complain(message + u'\n');
        return NotFound;
    }
    const std::vector<QString> fields = InstructionTable::readFields();
    if (fields.empty()) {
        complain(QStringLiteral("kestrava: the descriptions are missing from the program\n"));
        return NotFound;
    }
    return answer(InstructionTable::entryText(fields, entry));
}

int findText(const QString &argument)
{
    const std::vector<QString> fields = InstructionTable::readFields();
    if (fields.empty()) {
        complain(QStringLiteral("kestrava: the descriptions are missing from the program\n"));
        return NotFound;
    }
    // Compatibility forms folded on both sides: ＝ finds =, and ｍｏｖ finds MOV.
    const QString query = argument.normalized(QString::NormalizationForm_KC);
    QString found;
    for (const QString &key : ListMatch::sortedMnemonics()) {
        const int entry = InstructionTable::entryFor(key);
        const QString &format = fields[InstructionTable::formatField(entry)];
        const QString &explanation = fields[InstructionTable::explanationField(entry)];
        const auto contains = [&query](const QString &text) {
            return InstructionTable::lineFeeds(text)
                .normalized(QString::NormalizationForm_KC)
                .contains(query, Qt::CaseInsensitive);
        };
        if (contains(format) || contains(explanation))
            found += key + u'\t' + InstructionTable::heading(fields, entry) + u'\n';
    }
    if (found.isEmpty()) {
        complain(QStringLiteral("kestrava: no instruction text contains %1\n").arg(Escaping::shown(argument)));
        return NotFound;
    }
    return answer(found);
}

} // namespace

QStringList startingLike(QStringView text)
{
    const QString key = InstructionTable::normalizedKey(text);
    const QStringList keys = ListMatch::sortedMnemonics();
    for (qsizetype length = std::min<qsizetype>(key.size(), 6); length >= 1; --length) {
        const QStringView start = QStringView(key).left(length);
        QStringList matches;
        for (const QString &candidate : keys) {
            if (candidate.startsWith(start))
                matches.append(candidate);
        }
        if (!matches.isEmpty())
            return matches;
    }
    return {};
}

Request read(int argc, char *argv[])
{
    QCommandLineParser parser;
    const Options options(parser);
    Request request;
    QString lacking;
    if (!parser.parse(withoutQtOptions(decodedArguments(argc, argv), &request, &lacking)) ||
        !parser.optionNames().isEmpty() || !lacking.isEmpty()) {
        request.inTerminal = true;
        return request;
    }
    const QStringList words = parser.positionalArguments();
    if (words.size() > 1 || (words.size() == 1 && !ListMatch::isWindowWord(words.constFirst().trimmed())))
        request.inTerminal = true;
    else if (words.size() == 1)
        request.word = words.constFirst().trimmed();
    return request;
}

namespace {

int lookUp(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrava"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRAVA_VERSION));
    QCommandLineParser parser;
    const Options options(parser);
    QString lacking;
    if (!parser.parse(withoutQtOptions(decodedArguments(argc, argv), nullptr, &lacking)))
        return usageError(parser, parseError(parser));
    // Qt would open a display no one named, or take nothing for the style.
    if (!lacking.isEmpty())
        return usageError(parser, QStringLiteral("%1 needs a value").arg(Escaping::shown(lacking)));
    if (parser.isSet(options.help))
        return answer(helpText(parser));
    if (parser.isSet(options.version))
        return answer(QStringLiteral("kestrava %1\n").arg(QCoreApplication::applicationVersion()));
    const QStringList words = parser.positionalArguments();
    const QStringList prints = parser.values(options.print);
    const QStringList finds = parser.values(options.find);
    const qsizetype modes = prints.size() + finds.size() + (parser.isSet(options.list) ? 1 : 0);
    if (parser.isSet(options.lsp)) {
        if (modes > 0 || !words.isEmpty() || parser.isSet(options.check))
            return usageError(parser, QStringLiteral("--lsp goes alone"));
        return LanguageServer::serve(stdin, stdout, QCoreApplication::applicationVersion());
    }
    if (parser.isSet(options.stdio))
        return usageError(parser, QStringLiteral("--stdio goes with --lsp"));
    if (parser.isSet(options.check)) {
        if (modes > 0)
            return usageError(parser, QStringLiteral("--check takes files alone"));
        if (words.isEmpty())
            return usageError(parser, QStringLiteral("--check needs a file to check"));
        return SourceCheck::checkFiles(words);
    }
    if (modes > 1 || (modes == 1 && !words.isEmpty()))
        return usageError(parser, QStringLiteral("one of --print, --find, --list or a mnemonic at a time"));
    if (!prints.isEmpty())
        return printEntry(prints.constFirst());
    if (!finds.isEmpty()) {
        const QString text = finds.constFirst().trimmed();
        if (text.isEmpty())
            return usageError(parser, QStringLiteral("--find needs a text to look for"));
        return findText(text);
    }
    if (parser.isSet(options.list))
        return answer(ListMatch::sortedMnemonics().join(u'\n') + u'\n');
    if (words.size() > 1)
        return usageError(parser, QStringLiteral("one mnemonic at a time"));
    if (words.size() == 1)
        return usageError(parser, QStringLiteral("not a mnemonic: %1 (--find looks for a text)")
                                      .arg(Escaping::shown(words.constFirst().trimmed())));
    return usageError(parser, QStringLiteral("nothing to do"));
}

} // namespace

int runInTerminal(int argc, char *argv[])
{
    const int status = lookUp(argc, argv);
    return StandardStreams::closeOut() ? status : Failed;
}

} // namespace CommandLine
