// Tests of the handler boundary: a runtime error raised inside the event loop ends the program with one sentence.
#include "forms/Application.h"
#include "forms/Handler.h"
#include "forms/PropertyBag.h"
#include "forms/Runtime.h"
#include "forms/TextBox.h"
#include "frame/BForm.h"

#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char *RaiseInHandler = "--raise-in-handler";

// The program under test, started by the test below as a child: a handler fails inside the event loop, and an
// event queued behind it, or code after the loop, would say so on stdout. The handlers connected through the
// slot boundary run under a plain QApplication: an error that reached Qt's signal emission would abort there.
int raiseInHandler(int argc, char *argv[], const char *handler)
{
    const bool atTheSlot = std::strcmp(handler, "load") != 0;
    std::unique_ptr<QApplication> app(atTheSlot ? new QApplication(argc, argv) : new forms::Application(argc, argv));
    forms::Runtime::start(*app);
    QWidget window;
    auto *bar = new BForm(&window);
    auto *button = new QPushButton(&window);
    auto *box = new forms::TextBox(&window);
    auto *timer = new QTimer(&window);
    const auto fail = forms::handler([bar] { bar->setBackColor(QStringLiteral("12abc")); });
    if (std::strcmp(handler, "click") == 0) {
        QObject::connect(button, &QPushButton::clicked, bar, fail);
        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    } else if (std::strcmp(handler, "key") == 0) {
        QObject::connect(box, &forms::TextBox::KeyDown, bar, fail);
        QCoreApplication::postEvent(box,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QStringLiteral("m")));
    } else if (std::strcmp(handler, "timer") == 0) {
        // Queued behind the timer, a handler connected after the failing one is what would run next.
        QObject::connect(timer, &QTimer::timeout, bar, fail);
        QObject::connect(timer, &QTimer::timeout, bar, [] { std::puts("a handler after the error ran"); });
        timer->start(0);
    } else {
        // A control created and loaded by a handler, with a stored back colour beyond 32 bits.
        QTimer::singleShot(0, &window, [&window] {
            auto *loaded = new BForm(&window);
            loaded->readProperties(forms::PropertyBag{{QStringLiteral("BackColor"), QStringLiteral("4294967296")}});
        });
    }
    if (std::strcmp(handler, "timer") != 0)
        QTimer::singleShot(0, app.get(), [] { std::puts("an event after the error ran"); });
    window.show();
    const int status = app->exec();
    std::puts("the event loop returned");
    return status;
}

} // namespace

class ApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void anErrorInAHandlerEndsTheProgramWithOneSentence_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("sentence");
        const QString mismatch = QStringLiteral("kestrava: Type mismatch: \"12abc\" is not a number\n");
        QTest::newRow("a click handler writes a text that is no number") << "click" << mismatch;
        QTest::newRow("a key handler writes a text that is no number") << "key" << mismatch;
        QTest::newRow("a timer handler writes a text that is no number") << "timer" << mismatch;
        QTest::newRow("a timer handler loads a stored value out of range")
            << "load"
            << "kestrava: Overflow: the number is outside the 32-bit range -2147483648 to 2147483647\n";
    }

    void anErrorInAHandlerEndsTheProgramWithOneSentence()
    {
        QFETCH(QString, handler);
        QFETCH(QString, sentence);
        // Without a runtime directory Qt warns on stderr before anything of the program runs.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), {QLatin1String(RaiseInHandler), handler});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), sentence);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        QCOMPARE(program.exitCode(), 1);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], RaiseInHandler) == 0)
        return raiseInHandler(argc, argv, argv[2]);
    QApplication app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
