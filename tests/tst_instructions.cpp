// Data test of the instruction table: keys and entries, the form of all 168 texts, the fixed rows, GBK.
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <set>

#include "GbkText.h"
#include "core/table/InstructionTable.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Entries whose headings name only their group.
const QSet<int> GroupEntries{42, 43, 69, 73, 74};

QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(CrLf);
    lines.removeLast(); // every text ends with CR LF
    return lines;
}

bool blank(const QString &line)
{
    return line.trimmed().isEmpty() && !line.contains(u'\t');
}

} // namespace

class InstructionTableTest : public QObject
{
    Q_OBJECT

private:
    std::vector<QString> fields;

    const QString &format(int entry) const { return fields[InstructionTable::formatField(entry)]; }
    const QString &explanation(int entry) const { return fields[InstructionTable::explanationField(entry)]; }

    QStringList keysOf(int entry) const
    {
        QStringList keys;
        for (const auto &key : InstructionTable::Keys) {
            if (key.entry == entry)
                keys << QString::fromLatin1(key.mnemonic);
        }
        return keys;
    }

private slots:
    void initTestCase()
    {
        QFile file(QLatin1String(InstructionTable::Descriptions));
        QVERIFY(file.open(QIODevice::ReadOnly));
        fields = InstructionTable::parseFields(QString::fromUtf8(file.readAll()));
    }

    void everyKeyReachesOneEntryAndEveryEntryIsReached()
    {
        std::set<QString> keys;
        std::set<int> entries;
        for (const auto &key : InstructionTable::Keys) {
            const QString mnemonic = QString::fromLatin1(key.mnemonic);
            QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{2,6}$")).match(mnemonic).hasMatch(), key.mnemonic);
            QVERIFY2(keys.insert(mnemonic).second, key.mnemonic);
            QCOMPARE(InstructionTable::entryFor(mnemonic), key.entry);
            entries.insert(key.entry);
        }
        QCOMPARE(int(keys.size()), InstructionTable::KeyCount);
        QCOMPARE(int(entries.size()), InstructionTable::EntryCount);
        QCOMPARE(*entries.begin(), 1);
        QCOMPARE(*entries.rbegin(), InstructionTable::EntryCount);
        QCOMPARE(InstructionTable::entryFor(u"mov"), 0);
        QCOMPARE(InstructionTable::entryFor(u""), 0);
    }

    void theDefinitionHoldsExactlyTheFieldsOfTheEntries()
    {
        QFile file(QLatin1String(InstructionTable::Descriptions));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString definition = QString::fromUtf8(file.readAll());
        QVERIFY2(!definition.contains(u'\r'), "the definition is kept with LF line ends");
        QList<int> numbers;
        const QRegularExpression header(QStringLiteral("^@@ Text(\\d+)$"), QRegularExpression::MultilineOption);
        for (auto it = header.globalMatch(definition); it.hasNext();)
            numbers << it.next().captured(1).toInt();
        QList<int> expected;
        for (int n = InstructionTable::FirstField; n <= InstructionTable::LastField; ++n)
            expected << n;
        QCOMPARE(numbers, expected);
    }

    void theTextsSpanTheirStatedRanges()
    {
        QList<int> formatLengths, formatLines, explanationLengths, explanationLines;
        for (int e = 1; e <= InstructionTable::EntryCount; ++e) {
            formatLengths << format(e).size();
            formatLines << linesOf(format(e)).size();
            if (!explanation(e).isEmpty()) {
                explanationLengths << explanation(e).size();
                explanationLines << linesOf(explanation(e)).size();
            }
        }
        QCOMPARE(*std::min_element(formatLengths.begin(), formatLengths.end()), 60);
        QCOMPARE(*std::max_element(formatLengths.begin(), formatLengths.end()), 299);
        QCOMPARE(*std::max_element(formatLines.begin(), formatLines.end()), 11);
        QCOMPARE(*std::min_element(explanationLengths.begin(), explanationLengths.end()), 24);
        QCOMPARE(*std::max_element(explanationLengths.begin(), explanationLengths.end()), 1749);
        QCOMPARE(*std::max_element(explanationLines.begin(), explanationLines.end()), 41);
    }

    void formatTextsHaveTheirForm()
    {
        int headingsEndingInSpace = 0;
        int closingMarkers = 0;
        int groupHeadings = 0;
        for (int e = 1; e <= InstructionTable::EntryCount; ++e) {
            const QString &text = format(e);
            const QString where = QStringLiteral("entry %1 name-and-format: ").arg(e);
            QVERIFY2(text.endsWith(CrLf), qPrintable(where + "ends with CR LF"));
            QVERIFY2(text.size() >= 60 && text.size() <= 299, qPrintable(where + "60 to 299 characters"));
            const QStringList lines = linesOf(text);
            QVERIFY2(lines.size() >= 6 && lines.size() <= 11, qPrintable(where + "6 to 11 lines"));
            const QString &heading = lines[0];
            QVERIFY2(heading.startsWith(u' ') && !heading.startsWith(QStringView(u"  ")),
                     qPrintable(where + "heading starts with one space"));
            headingsEndingInSpace += heading.endsWith(u' ');
            if (GroupEntries.contains(e)) {
                ++groupHeadings;
                QVERIFY2(!heading.contains(QRegularExpression(QStringLiteral("[A-Z]{2}"))),
                         qPrintable(where + "a group heading names no mnemonic"));
            } else {
                for (const QString &key : keysOf(e))
                    QVERIFY2(heading.contains(key), qPrintable(where + "heading names " + key));
            }
            QVERIFY2(lines[1].isEmpty() || lines[1] == QStringView(u" "), qPrintable(where + "line 2 empty"));
            QVERIFY2(lines[2].startsWith(QStringView(u" 格式: ")), qPrintable(where + "line 3 is the syntax"));
            QVERIFY2(lines[3].startsWith(QStringView(u" ----")), qPrintable(where + "line 4 is the marker"));
            int i = 4;
            while (i < lines.size() && !blank(lines[i]))
                ++i;
            const int firstBlank = i;
            while (i < lines.size() && blank(lines[i]))
                ++i;
            QVERIFY2(i - firstBlank == 1 || i - firstBlank == 2, qPrintable(where + "one or two blank lines"));
            QVERIFY2(i < lines.size() && lines[i].startsWith(QStringView(u" 功能: ")),
                     qPrintable(where + "the function line"));
            const bool closing = i < lines.size() - 1 && lines.last().startsWith(QStringView(u" ----"));
            closingMarkers += closing;
        }
        QCOMPARE(groupHeadings, 5);
        QCOMPARE(headingsEndingInSpace, 55);
        QCOMPARE(closingMarkers, 66);
    }

    void explanationTextsHaveTheirForm()
    {
        int withSpace = 0;
        int paragraphs = 0;
        int numbered = 0;
        int markerSecond = 0;
        int total = 0;
        for (int e = 1; e <= InstructionTable::EntryCount; ++e) {
            const QString &text = explanation(e);
            total += format(e).size() + text.size();
            if (e == 8) {
                QCOMPARE(text, QString());
                continue;
            }
            const QString where = QStringLiteral("entry %1 explanation: ").arg(e);
            QVERIFY2(text.endsWith(CrLf), qPrintable(where + "ends with CR LF"));
            QVERIFY2(text.size() >= 24 && text.size() <= 1749, qPrintable(where + "24 to 1,749 characters"));
            const QStringList lines = linesOf(text);
            QVERIFY2(lines.size() <= 41, qPrintable(where + "at most 41 lines"));
            QVERIFY2(text.startsWith(QStringView(u" 说明:")), qPrintable(where + "starts with 说明"));
            withSpace += text.startsWith(QStringView(u" 说明: "));
            markerSecond += lines.size() > 1 && lines[1].startsWith(QStringView(u" ----"));
            QList<int> points;
            for (const QString &line : lines.mid(1)) {
                const auto match = QRegularExpression(QStringLiteral("^ {7}(\\d)\\. ")).match(line);
                if (match.hasMatch())
                    points << match.captured(1).toInt();
            }
            if (text.startsWith(QStringView(u" 说明: 1. "))) {
                ++numbered;
                for (int k = 0; k < points.size(); ++k)
                    QVERIFY2(points[k] == k + 2, qPrintable(where + "points numbered in order"));
                QVERIFY2(points.size() + 1 <= 6, qPrintable(where + "at most six points"));
            } else {
                ++paragraphs;
                QVERIFY2(points.isEmpty(), qPrintable(where + "a paragraph has no points"));
            }
        }
        QCOMPARE(withSpace, 82);
        QCOMPARE(paragraphs, 27);
        QCOMPARE(numbered, 56);
        QCOMPARE(markerSecond, 74);
        QVERIFY2(total > 31000 && total < 34000, qPrintable(QString::number(total)));
    }

    void theFixedRowsAreExact()
    {
        QCOMPARE(format(1), QStringLiteral(" 数据传送指令 MOV\r\n\r\n 格式: MOV OPD,OPS\r\n ----\r\n \r\n"
                                           " 功能: 本指令将一个源操作数送到目的操作数中,即OPD<--OPS.\r\n ----\r\n"));
        QVERIFY(explanation(1).startsWith(QStringLiteral(" 说明: 1. 本指令不影响状态标志位.\r\n")));
        QCOMPARE(explanation(1).size(), 918);
        for (const char *part : {"       2. ", "       3. ", "<1>", "<2>", "<3>", "<4>", "示例:"})
            QVERIFY2(explanation(1).contains(QString::fromUtf8(part)), part);
        QCOMPARE(format(45), QStringLiteral(" 条件转移指令 JC\r\n\r\n 格式: JC 标号\r\n ----\r\n \r\n"
                                            " 功能: CF＝1,转至标号处执行\r\n ----\r\n"));
        QCOMPARE(explanation(45), QStringLiteral(" 说明: JC为根据标志位CF进行转移的指令\r\n ----\r\n"));
        QCOMPARE(format(56), QStringLiteral(" 条件转移指令JAE/JNB\r\n\r\n 格式: JAE/JNB 标号\r\n ----\r\n\r\n"
                                            " 功能: 为高于等于/不低于的转移指令\r\n ----\r\n"));
        QCOMPARE(explanation(56), QStringLiteral(" 说明: 1. JAE/JNB是同一条指令的两种不同的助记符.\r\n ----    \r\n"
                                                 "       2. 该指令用于无符号数进行条件转移.\r\n"));
        QVERIFY(format(8).startsWith(QStringLiteral(" 标志传送指令 PUSHF \r\n")));
        QCOMPARE(explanation(8), QString());
        QCOMPARE(explanation(79), QStringLiteral(" 说明:无可用信息!用户可自行添加!\r\n ----\r\n"));
    }

    void theRepeatedTextsRepeat()
    {
        QCOMPARE(format(3), format(4));
        QVERIFY(explanation(3) != explanation(4));
        QCOMPARE(format(42), format(43));
        QCOMPARE(explanation(42), explanation(43));
        const QList<QList<int>> shared{{57, 58, 59}, {60, 61, 62}, {64, 65}, {76, 78}};
        for (const QList<int> &group : shared) {
            for (int e : group)
                QVERIFY2(explanation(e) == explanation(group.first()), qPrintable(QString::number(e)));
        }
    }

    void everyTextEncodesInGbkAndIsFinished()
    {
        for (int n = InstructionTable::FirstField; n <= InstructionTable::LastField; ++n) {
            const QString where = QStringLiteral("Text%1").arg(n);
            QVERIFY2(encodesInGbk(fields[n]), qPrintable(where + " encodes in GBK"));
            QVERIFY2(!fields[n].contains(u'\t'), qPrintable(where + " has no tab"));
            for (const char *unfinished : {"TODO", "TBD", "XXX", "FIXME"})
                QVERIFY2(!fields[n].contains(QLatin1String(unfinished)), qPrintable(where + " is finished"));
            const QStringList lines = linesOf(fields[n]);
            QVERIFY2(lines.isEmpty() || !blank(lines.last()), qPrintable(where + " does not end with a blank line"));
        }
        QVERIFY(!encodesInGbk(QString::fromUtf8("\xF0\x9F\x98\x80")));
    }
};

QTEST_GUILESS_MAIN(InstructionTableTest)
#include "tst_instructions.moc"
