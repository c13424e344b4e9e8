// The words of an 8086 program beside the mnemonics, read from the embedded texts, and the names they answer to.
#include "core/table/Words.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

#include "core/table/InstructionTable.h"

namespace Words {

namespace {

struct KindWord
{
    const char *word;
    Kind kind;
};

// The kinds as the definition's headers name them.
constexpr KindWord KindWords[] = {
    {"register", Kind::Register}, {"flag", Kind::Flag},     {"directive", Kind::Directive},
    {"operator", Kind::Operator}, {"int", Kind::Interrupt}, {"instruction", Kind::Instruction},
    {"alias", Kind::Alias},
};

// The interrupts whose functions the texts describe.
constexpr int Vectors[] = {0x10, 0x16, 0x21};

QString interruptName(int vector, int function)
{
    return QStringLiteral("INT %1H %2H")
        .arg(vector, 2, 16, QLatin1Char('0'))
        .arg(function, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// "INT 21H 09H" from the parts of a spelling; empty where they name no function of the three interrupts.
QString interruptName(QStringView vectorDigits, QStringView functionDigits)
{
    bool vectorOk = false;
    bool functionOk = false;
    const int vector = vectorDigits.toInt(&vectorOk, 16);
    const int function = functionDigits.toInt(&functionOk, 16);
    if (!vectorOk || !functionOk || function > 0xFF || vectorDigits.size() > 4 || functionDigits.size() > 4)
        return {};
    if (std::find(std::begin(Vectors), std::end(Vectors), vector) == std::end(Vectors))
        return {};
    return interruptName(vector, function);
}

} // namespace

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Register:
        return QStringLiteral("寄存器");
    case Kind::Flag:
        return QStringLiteral("标志位");
    case Kind::Directive:
        return QStringLiteral("伪指令");
    case Kind::Operator:
        return QStringLiteral("操作符");
    case Kind::Interrupt:
        return QStringLiteral("中断功能");
    case Kind::Instruction:
        return QStringLiteral("指令");
    case Kind::Alias:
        return QStringLiteral("指令的另一写法");
    }
    return {};
}

std::vector<Word> parse(QStringView definition, QStringList *errors)
{
    std::vector<Word> words;
    QString *text = nullptr;
    const auto complain = [errors](int number, const QString &message) {
        if (errors)
            errors->append(QStringLiteral("line %1: %2").arg(number).arg(message));
    };
    int number = 0;
    qsizetype position = 0;
    while (position < definition.size()) {
        qsizetype end = definition.indexOf(u'\n', position);
        if (end < 0)
            end = definition.size();
        const QStringView line = definition.sliced(position, end - position);
        position = end + 1;
        ++number;
        if (line.startsWith(u'#'))
            continue;
        if (!line.startsWith(QLatin1StringView("@@"))) {
            if (text) {
                text->append(line);
                text->append(u'\n');
            } else if (!line.isEmpty()) {
                complain(number, QStringLiteral("text outside a word's texts"));
            }
            continue;
        }
        const QStringList parts = line.sliced(2).toString().split(u' ', Qt::SkipEmptyParts);
        if (parts == QStringList{QStringLiteral("说明")}) {
            if (words.empty() || text != &words.back().format || words.back().kind == Kind::Alias) {
                complain(number, QStringLiteral("an explanation that follows no name-and-format text"));
                text = nullptr;
            } else {
                text = &words.back().explanation;
            }
            continue;
        }
        text = nullptr;
        const auto kindWord = std::find_if(std::begin(KindWords), std::end(KindWords), [&parts](const KindWord &k) {
            return !parts.isEmpty() && parts.constFirst() == QLatin1StringView(k.word);
        });
        if (kindWord == std::end(KindWords) || parts.size() < 2) {
            complain(number, QStringLiteral("not a word's header: %1").arg(line.toString()));
            continue;
        }
        Word word;
        word.kind = kindWord->kind;
        if (word.kind == Kind::Interrupt) {
            const QString name = parts.size() == 3
                                     ? interruptName(QStringView(parts[1]).chopped(1), QStringView(parts[2]).chopped(1))
                                     : QString();
            if (name.isEmpty() || !parts[1].endsWith(u'H') || !parts[2].endsWith(u'H')) {
                complain(number, QStringLiteral("not an interrupt function: %1").arg(line.toString()));
                continue;
            }
            word.names = QStringList{name};
        } else if (word.kind == Kind::Alias) {
            if (parts.size() < 3) {
                complain(number, QStringLiteral("an alias names its entry's key and at least one word"));
                continue;
            }
            word.target = parts[1];
            word.names = parts.mid(2);
        } else {
            word.names = parts.mid(1);
        }
        words.push_back(std::move(word));
        if (words.back().kind != Kind::Alias)
            text = &words.back().format;
    }
    return words;
}

const std::vector<Word> &all()
{
    static const std::vector<Word> words = [] {
        QFile file{QLatin1String(Texts)};
        if (!file.open(QIODevice::ReadOnly))
            return std::vector<Word>();
        return parse(QString::fromUtf8(file.readAll()));
    }();
    return words;
}

QString normalizedName(QStringView text)
{
    const QString name = InstructionTable::narrowed(text).trimmed().toUpper();
    // INT 21H 09H, int21h/09, 21h 9, 21H,09H, INT 21H AH=09H, 0x21 0x9: the vector, then the function.
    static const QRegularExpression call(
        QStringLiteral("^(?:INT\\s*)?(?:0X)?([0-9A-F]+)(H?)(\\s*[,/:]?\\s*)(?:AH\\s*=\\s*)?(?:0X)?([0-9A-F]+)H?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = call.match(name);
    // Without an H or a separator between them the digits are one word: DB, DD, AF.
    if (!match.hasMatch() || (match.capturedLength(2) == 0 && match.capturedLength(3) == 0))
        return name;
    return interruptName(match.capturedView(1), match.capturedView(4));
}

const Word *find(QStringView text)
{
    const QString name = normalizedName(text);
    if (name.isEmpty())
        return nullptr;
    for (const Word &word : all()) {
        if (word.names.contains(name))
            return &word;
    }
    return nullptr;
}

std::vector<const Word *> functionsOf(QStringView text)
{
    static const QRegularExpression interrupt(QStringLiteral("^(INT\\s*)?([0-9A-F]+)(H?)$"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = interrupt.match(InstructionTable::narrowed(text).trimmed().toUpper());
    // Digits alone are no interrupt: DB, DD.
    if (!match.hasMatch() || (match.capturedLength(1) == 0 && match.capturedLength(3) == 0))
        return {};
    // Any function's name gives the prefix: "INT 21H ".
    const QString first = interruptName(match.capturedView(2), u"0");
    std::vector<const Word *> functions;
    if (first.isEmpty())
        return functions;
    const QString prefix = first.chopped(3);
    for (const Word &word : all()) {
        if (word.kind == Kind::Interrupt && word.names.constFirst().startsWith(prefix))
            functions.push_back(&word);
    }
    return functions;
}

QString heading(const Word &word)
{
    if (word.kind == Kind::Alias)
        return word.names.constFirst();
    return word.format.section(u'\n', 0, 0).trimmed();
}

QString text(const Word &word)
{
    return word.explanation.isEmpty() ? word.format : word.format + u'\n' + word.explanation;
}

QStringList names(Kind kind)
{
    QStringList found;
    for (const Word &word : all()) {
        if (word.kind == kind)
            found.append(word.names.constFirst());
    }
    return found;
}

} // namespace Words
