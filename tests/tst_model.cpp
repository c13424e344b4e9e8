// Random user action sequences on the real lookup window, checked event by event against a reference model.
#include "forms/Runtime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

#include "LookupFixture.h"
#include "ModelDriver.h"

using namespace ModelDriver;

namespace {

// CI's share; KESTRAVA_MODEL_EVENTS runs a campaign of that many events, KESTRAVA_MODEL_SEED moves the seeds.
constexpr int SequenceLength = 200;
constexpr qint64 CiEvents = 20000;

qint64 environmentNumber(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? value : fallback;
}

} // namespace

class ModelTest : public QObject
{
    Q_OBJECT

private:
    LinkCatcher m_links;
    Runner m_runner{m_links};

    QStringList tabChain() { return Runner::tabChain(LookupFixture::freshWindow()); }

    void reportAndFail(quint64 seed, const QVector<Action> &actions, const Divergence &divergence, bool plantFault)
    {
        const QVector<Action> minimal = m_runner.shrink(actions, divergence, plantFault);
        const Divergence again = m_runner.run(minimal, plantFault).value_or(divergence);
        std::fprintf(stderr,
                     "Seed %llu: window and model disagree on %s after action %d of %lld.\n"
                     "  model:  %s\n  window: %s\nShortest sequence found:\n%s\n",
                     static_cast<unsigned long long>(seed), qPrintable(again.field), again.index + 1,
                     static_cast<long long>(minimal.size()), qPrintable(again.model), qPrintable(again.window),
                     qPrintable(printable(minimal)));
        QFAIL(qPrintable(QStringLiteral("disagreement on %1 (seed %2)").arg(again.field).arg(seed)));
    }

public:
    // A campaign runs as long as it takes, past QtTest's watchdog of five minutes a test function.
    static void initMain()
    {
        if (qEnvironmentVariableIsSet("KESTRAVA_MODEL_EVENTS") && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(7 * 24 * 3600 * 1000));
    }

private slots:
    void initTestCase() { forms::Runtime::start(*qApp); }

    void randomSequencesAgreeWithTheModel()
    {
        const qint64 events = environmentNumber("KESTRAVA_MODEL_EVENTS", CiEvents);
        const quint64 firstSeed = quint64(environmentNumber("KESTRAVA_MODEL_SEED", 1));
        const QStringList chain = tabChain();
        QElapsedTimer clock;
        clock.start();
        const qint64 before = m_runner.eventsSent();
        quint64 seed = firstSeed;
        int sequences = 0;
        while (m_runner.eventsSent() - before < events) {
            const QVector<Action> actions = Generator(seed).sequence(SequenceLength, chain);
            if (const std::optional<Divergence> divergence = m_runner.run(actions))
                return reportAndFail(seed, actions, *divergence, false);
            ++seed;
            ++sequences;
            if (sequences % 500 == 0)
                std::fprintf(stderr, "%d sequences, %lld events, %lld s\n", sequences,
                             static_cast<long long>(m_runner.eventsSent() - before),
                             static_cast<long long>(clock.elapsed() / 1000));
        }
        QStringList kinds;
        for (auto it = m_runner.sentByKind().begin(); it != m_runner.sentByKind().end(); ++it)
            kinds << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        qInfo("%d sequences (seeds %llu to %llu), %lld events sent in %lld s, window and model agreed after each",
              sequences, static_cast<unsigned long long>(firstSeed), static_cast<unsigned long long>(seed - 1),
              static_cast<long long>(m_runner.eventsSent() - before), static_cast<long long>(clock.elapsed() / 1000));
        qInfo("by kind: %s", qPrintable(kinds.join(QLatin1String(", "))));
    }

    // Sequences the driver once shrank a disagreement to; each row names what was wrong.
    void sequencesThatOnceDisagreedNowAgree_data()
    {
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("an arrow that drops a selection moves from the caret (the model was wrong)")
            << QStringList{"ctrlclick:62", "Tab", "Left"};
        QTest::newRow("End in a list without a caret item selects the last item")
            << QStringList{"rclick:8", "list:End"};
        QTest::newRow("a move that stays on the caret item selects it when nothing is selected")
            << QStringList{"rclick:8", "list:End", "Tab", "Backspace", "mclick:46", "list:End"};
        QTest::newRow("Left and Right in the list move up and down")
            << QStringList{"click:10", "list:Right", "list:Right", "list:Left"};
        QTest::newRow("a letter in the list finds the next item with it, whatever came just before")
            << QStringList{"ctrlclick:67", "listkey:M", "listkey:S"};
        QTest::newRow("Space in the list selects nothing")
            << QStringList{"click:35", "boxclick:start", "imepre:汇编", "mclick:36", "listkey: "};
        QTest::newRow("a composition replaces the selection at once (the model was wrong)")
            << QStringList{"ctrlclick:56", "Tab", "Tab", "Shift+Tab", "imepre:中"};
        QTest::newRow("full-width text completes as its ASCII does (the window was wrong)")
            << QStringList{"click:61", "Tab", "paste:ｍ"};
        QTest::newRow("a click on the box after a full box lands where the window shows the text (driver)")
            << QStringList{"Tab",      "Tab",           "Tab", "bigpaste:32768:P", "Tab", "gykey", "close:background",
                           "click:72", "boxclick:start"};
    }

    void sequencesThatOnceDisagreedNowAgree()
    {
        QFETCH(QStringList, tokens);
        const std::optional<Divergence> divergence = m_runner.run(fromTokens(tokens));
        if (divergence)
            QFAIL(qPrintable(QStringLiteral("%1 after action %2: model %3, window %4")
                                 .arg(divergence->field)
                                 .arg(divergence->index + 1)
                                 .arg(divergence->model, divergence->window)));
    }

    void aPlantedFaultIsFoundAndShrunk()
    {
        // The model's Delete also clears the list's selection: the driver must notice and cut the sequence
        // down to reaching the search box, a completion and the Delete.
        const QStringList chain = tabChain();
        for (quint64 seed = 1; seed <= 50; ++seed) {
            const QVector<Action> actions = Generator(seed).sequence(SequenceLength, chain);
            const std::optional<Divergence> divergence = m_runner.run(actions, true);
            if (!divergence)
                continue;
            QCOMPARE(divergence->field, QStringLiteral("lstSearch.ListIndex"));
            const QVector<Action> minimal = m_runner.shrink(actions, *divergence, true);
            QVERIFY2(minimal.size() <= 4, qPrintable(printable(minimal)));
            QCOMPARE(minimal.back().token, QStringLiteral("Delete"));
            return;
        }
        QFAIL("no sequence reached the planted fault");
    }
};

QTEST_MAIN(ModelTest)
#include "tst_model.moc"
