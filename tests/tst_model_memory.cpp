// Long runs of About round trips and of minimize-restore cycles leave the resident memory where it was.
#include "about/guanyu.h"
#include "frame/BForm.h"
#include "lookup/FlatButton.h"

#include <QFile>
#include <QLabel>

#include <dlfcn.h>
#include <functional>

#include "LookupFixture.h"

using namespace LookupFixture;

namespace {

// AddressSanitizer, whose run-time the sanitizer build links into every program, holds freed memory back on
// purpose; there the cycles look for bad accesses, not for growth.
bool memoryHeldBack()
{
    static const bool heldBack = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
    return heldBack;
}

// CI's share; KESTRAVA_MEMORY_CYCLES=10000 gives the figures the README reports.
int cycles()
{
    const int set = qEnvironmentVariableIntValue("KESTRAVA_MEMORY_CYCLES");
    return set > 0 ? set : (memoryHeldBack() ? 300 : 2000);
}

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// What the event loop does between two user actions: paint what was shown, delete what was unloaded.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class MemoryTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;
    // How many cycles really went through the About window, or through the minimized state.
    int m_aboutOpened = 0;
    int m_minimized = 0;

    void aboutRoundTrip()
    {
        QTest::mouseClick(w->gy, Qt::LeftButton);
        settle();
        m_aboutOpened += guanyu::exists() && guanyu::instance().isVisible();
        QTest::mouseClick(guanyu::instance().Image1, Qt::LeftButton);
        settle();
    }

    void minimizeAndRestore()
    {
        const QWidget *Pmin = w->BForm1->findChild<QWidget *>(QStringLiteral("Pmin"));
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, Pmin->mapTo(w, Pmin->rect().center()));
        settle();
        m_minimized += w->formWindowState();
        w->setFormWindowState(0); // as the taskbar would
        w->activateWindow();
        settle();
    }

private slots:
    void initTestCase() { forms::Runtime::start(*qApp); }

    void repeatedCyclesLeaveTheResidentMemoryFlat_data()
    {
        QTest::addColumn<int>("cycle");
        QTest::newRow("About round trip") << 0;
        QTest::newRow("minimize and restore") << 1;
    }

    void repeatedCyclesLeaveTheResidentMemoryFlat()
    {
        QFETCH(int, cycle);
        w = &freshWindow();
        const QRect fourthItem = itemRect(w->lstSearch, 3);
        QTest::mouseClick(w->lstSearch->viewport(), Qt::LeftButton, {}, fourthItem.center());
        const QString text = w->txtSearch->text();
        const std::function<void()> once = cycle == 0 ? std::function<void()>([this] { aboutRoundTrip(); })
                                                      : std::function<void()>([this] { minimizeAndRestore(); });
        // Caches of fonts, pictures and styles fill up in the first rounds.
        for (int i = 0; i < 200; ++i)
            once();
        const qint64 before = residentKilobytes();
        const int count = cycles();
        m_aboutOpened = m_minimized = 0;
        for (int i = 0; i < count; ++i)
            once();
        const qint64 after = residentKilobytes();
        qInfo("%d cycles: resident memory %lld kB before, %lld kB after (%+lld kB)", count,
              static_cast<long long>(before), static_cast<long long>(after), static_cast<long long>(after - before));

        QCOMPARE(cycle == 0 ? m_aboutOpened : m_minimized, count);
        QVERIFY(!guanyu::exists());
        QVERIFY(w->isVisible());
        QCOMPARE(w->formWindowState(), 0);
        QCOMPARE(forms::Form::loadedCount(), 1);
        QCOMPARE(w->txtSearch->text(), text);
        QCOMPARE(w->lstSearch->listCount(), 116);
        if (!memoryHeldBack())
            QVERIFY2(after - before < 2048, "the resident memory grew by 2 MB or more");
    }
};

QTEST_MAIN(MemoryTest)
#include "tst_model_memory.moc"
