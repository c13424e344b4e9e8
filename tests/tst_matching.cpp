// Tests of the core's matching: a typed word to a mnemonic, and the type-ahead's search of the sorted list.
#include <QTest>

#include "core/table/InstructionTable.h"
#include "core/table/ListMatch.h"

class MatchingTest : public QObject
{
    Q_OBJECT

private slots:
    void aWordFindsItsEntryInAnyCaseAndWidth_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("entry");

        QTest::newRow("upper case") << "MOV" << 1;
        QTest::newRow("lower case") << "jnz" << 48;
        QTest::newRow("a synonym shares its entry") << "JNE" << 48;
        QTest::newRow("full width") << "ｍｏｖｓｂ" << 68;
        QTest::newRow("mixed width and case") << "Ｊnｚ" << 48;
        QTest::newRow("a space is part of the word") << " mov" << 0;
        QTest::newRow("an operand") << "AX" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void aWordFindsItsEntryInAnyCaseAndWidth()
    {
        QFETCH(QString, word);
        QTEST(InstructionTable::entryFor(InstructionTable::normalizedKey(word)), "entry");
    }

    void theKeysThemselvesAreCompared()
    {
        QCOMPARE(InstructionTable::entryFor(u"mov"), 0);
        QCOMPARE(InstructionTable::entryFor(u"MOV"), 1);
    }

    void findListMatchTakesTheSelectedItemOrTheFirstThatBeginsWithTheText_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("match");

        const QStringList items{"AAA", "JA", "JAE", "JB", "MOV", "MOVS", "MOVSB"};
        QTest::newRow("the first that begins with it") << items << "MO" << -1 << 4;
        QTest::newRow("lower case") << items << "movs" << -1 << 5;
        QTest::newRow("full width") << items << "ＭＯＶＳ" << -1 << 5;
        QTest::newRow("full width, lower case") << items << "ｊａ" << -1 << 1;
        QTest::newRow("the selected item wins") << items << "M" << 6 << 6;
        QTest::newRow("the selected item wins in full width") << items << "ｍｏ" << 5 << 5;
        QTest::newRow("after a selected item that sorts before") << items << "JB" << 1 << 3;
        QTest::newRow("before a selected item that sorts after") << items << "JA" << 4 << 1;
        QTest::newRow("longer than every item") << items << "MOVSBX" << -1 << -1;
        QTest::newRow("between two items") << items << "JC" << -1 << -1;
        QTest::newRow("after the last item") << items << "Z" << 2 << -1;
        QTest::newRow("an empty list") << QStringList() << "M" << -1 << -1;
        QTest::newRow("a full-width item") << QStringList{"ＭＯＶ"} << "mo" << -1 << 0;
        QTest::newRow("a selection past the list") << items << "MO" << 7 << 4;
    }

    void findListMatchTakesTheSelectedItemOrTheFirstThatBeginsWithTheText()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QFETCH(int, selected);
        QTEST(ListMatch::FindListMatch(text, items, selected), "match");
    }
};

QTEST_GUILESS_MAIN(MatchingTest)
#include "tst_matching.moc"
