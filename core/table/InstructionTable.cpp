// The instruction table: the 116 mnemonic keys in fill order, each key's entry, and the description texts.
#include "core/table/InstructionTable.h"

#include <QFile>
#include <QResource>

namespace InstructionTable {

const std::array<Key, KeyCount> Keys = {{
    {"MOV", 1},    {"XCHG", 2},   {"PUSH", 3},    {"POP", 4},     {"XLAT", 5},   {"LAHF", 6},  {"SAHF", 7},
    {"PUSHF", 8},  {"POPF", 9},   {"LEA", 10},    {"LDS", 11},    {"LES", 12},   {"ADD", 13},  {"ADC", 14},
    {"INC", 15},   {"AAA", 16},   {"DAA", 17},    {"SUB", 18},    {"SBB", 19},   {"DEC", 20},  {"NEG", 21},
    {"CMP", 22},   {"AAS", 23},   {"DAS", 24},    {"MUL", 25},    {"IMUL", 26},  {"AAM", 27},  {"DIV", 28},
    {"IDIV", 29},  {"CBW", 30},   {"CWD", 31},    {"AAD", 32},    {"AND", 33},   {"OR", 34},   {"NOT", 35},
    {"XOR", 36},   {"TEST", 37},  {"SHL", 38},    {"SHR", 39},    {"SAL", 40},   {"SAR", 41},  {"ROL", 42},
    {"ROR", 43},   {"RCL", 43},   {"RCR", 43},    {"JMP", 44},    {"JC", 45},    {"JNC", 46},  {"JE", 47},
    {"JZ", 47},    {"JNE", 48},   {"JNZ", 48},    {"JS", 49},     {"JNS", 50},   {"JO", 51},   {"JNO", 52},
    {"JP", 53},    {"JPE", 53},   {"JNP", 54},    {"JPO", 54},    {"JA", 55},    {"JNBE", 55}, {"JAE", 56},
    {"JNB", 56},   {"JNAE", 57},  {"JB", 57},     {"JBE", 58},    {"JNA", 58},   {"JG", 59},   {"JNLE", 59},
    {"JGE", 60},   {"JNL", 60},   {"JNGE", 61},   {"JL", 61},     {"JNG", 62},   {"JLE", 62},  {"LOOP", 63},
    {"LOOPE", 64}, {"LOOPZ", 64}, {"LOOPNZ", 65}, {"LOOPNE", 65}, {"CALL", 66},  {"RET", 67},  {"MOVS", 68},
    {"MOVSB", 68}, {"MOVSW", 68}, {"CMPS", 69},   {"CMPSB", 69},  {"CMPSW", 69}, {"SCAS", 70}, {"SCASB", 70},
    {"SCASW", 70}, {"LODS", 71},  {"STOS", 72},   {"REP", 73},    {"REPZ", 73},  {"REPE", 73}, {"REPNZ", 73},
    {"REPNE", 73}, {"CLC", 74},   {"STC", 74},    {"CMC", 74},    {"CLD", 74},   {"STD", 74},  {"CLI", 74},
    {"STI", 74},   {"HLT", 75},   {"WAIT", 76},   {"ESC", 77},    {"NOP", 78},   {"LOCK", 79}, {"IN", 80},
    {"OUT", 81},   {"INTO", 82},  {"INT", 83},    {"IRET", 84},
}};

int entryFor(QStringView text)
{
    // 116 short keys: a scan costs less than building an index would.
    for (const Key &key : Keys) {
        if (text == QLatin1StringView(key.mnemonic))
            return key.entry;
    }
    return 0;
}

std::vector<QString> parseFields(QStringView definition)
{
    std::vector<QString> fields(LastField + 1);
    QString *field = nullptr;
    const QLatin1StringView header("@@ Text");
    qsizetype position = 0;
    while (position < definition.size()) {
        qsizetype end = definition.indexOf(u'\n', position);
        if (end < 0)
            end = definition.size();
        const QStringView line = definition.sliced(position, end - position);
        position = end + 1;
        if (line.startsWith(header)) {
            bool ok = false;
            const int number = line.sliced(header.size()).toInt(&ok);
            field = (ok && number >= FirstField && number <= LastField) ? &fields[number] : nullptr;
            continue;
        }
        if (line.startsWith(QLatin1StringView("@@"))) {
            field = nullptr;
            continue;
        }
        if (field) {
            field->append(line);
            field->append(QLatin1StringView("\r\n"));
        }
    }
    return fields;
}

std::vector<QString> readFields()
{
    QFile file{QLatin1String(Descriptions)};
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseFields(QString::fromUtf8(file.readAll()));
}

QString lineFeeds(QString text)
{
    return text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
}

QString entryText(const std::vector<QString> &fields, int entry)
{
    QString text = fields[formatField(entry)];
    const QString &explanation = fields[explanationField(entry)];
    if (!explanation.isEmpty())
        text += QLatin1StringView("\r\n") + explanation;
    return lineFeeds(text);
}

QString heading(const std::vector<QString> &fields, int entry)
{
    return fields[formatField(entry)].section(QLatin1StringView("\r\n"), 0, 0).trimmed();
}

bool fieldsPresent()
{
    // Opening the compressed resource would unpack it all, and even asking its unpacked size maps pages of the
    // decompressor's code: its stored size tells whether it is there.
    const QResource resource{QLatin1String(Descriptions)};
    return resource.isValid() && resource.size() > 0;
}

bool isWide(QChar c)
{
    return c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E;
}

QChar narrowed(QChar c)
{
    return isWide(c) ? QChar(c.unicode() - 0xFF01 + '!') : c;
}

QString narrowed(QStringView text)
{
    QString narrow = text.toString();
    for (QChar &c : narrow)
        c = narrowed(c);
    return narrow;
}

QString widened(QStringView text)
{
    QString wide = text.toString();
    for (QChar &c : wide) {
        if (c.unicode() > 0x20 && c.unicode() < 0x7F)
            c = QChar(c.unicode() - '!' + 0xFF01);
    }
    return wide;
}

QString normalizedKey(QStringView text)
{
    return narrowed(text).toUpper();
}

} // namespace InstructionTable
