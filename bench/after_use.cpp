// Memory after use: shows every one of the 84 entries once, typed into the search box of the program's window or
// the floor's, then ends; the start-up runner reads the process's peak resident memory.
//   after_use program MODULE   the program's window, from its module (kestrava-window.so) as the program loads it
//   after_use floor            the floor's window
// Ends with status 1 if an entry was not shown. Built twice: after_use_floor links Qt alone, after_use the core's
// rooms that the program gives the window's module, as the program does.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include "Floor.h"
#include "WindowStart.h"

namespace {

bool panesShow(QWidget &window, int entry)
{
    const auto *text1 = window.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    const auto *text2 = window.findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    return text1 && text2 && text1->toPlainText() == bench::Floor::explanationText(entry) &&
           text2->toPlainText() == bench::Floor::formatText(entry);
}

// Types each entry's first mnemonic whole into the lookup window's search box, as a user does, and checks the panes.
int use()
{
    QWidget *window = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("frmListSearch"))
            window = top;
    }
    if (!window)
        return 1;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return 1;
    auto *box = window->findChild<QLineEdit *>(QStringLiteral("txtSearch"));
    if (!box)
        return 1;
    int shown = 0;
    for (const char *mnemonic : bench::Floor::mnemonics()) {
        const int entry = bench::Floor::entryFor(QString::fromLatin1(mnemonic));
        if (entry <= shown)
            continue;
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        for (const char *letter = mnemonic; *letter; ++letter)
            QTest::keyClick(box, *letter);
        QApplication::processEvents();
        if (!panesShow(*window, entry)) {
            std::fprintf(stderr, "after_use: %s was not shown\n", mnemonic);
            return 1;
        }
        shown = entry;
    }
    return shown == bench::Floor::EntryCount ? 0 : 1;
}

// Whichever application the window makes, the use starts once its event loop runs.
void useOnceRunning()
{
    QTimer::singleShot(0, [] { QCoreApplication::exit(use()); });
}
Q_COREAPP_STARTUP_FUNCTION(useOnceRunning)

void noSession(void *, void (*)(const char *)) {}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "program") == 0) {
        void *module = ::dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        const auto *window =
            module ? static_cast<const KestravaWindowInterface *>(::dlsym(module, KESTRAVA_WINDOW_INTERFACE)) : nullptr;
        if (!window || window->version != KestravaWindowInterfaceVersion) {
            std::fprintf(stderr, "after_use: cannot load the window from %s\n", argv[2]);
            return 1;
        }
        int count = 1;
        const KestravaWindowStart start{&count, argv, "", "", "", nullptr, noSession};
        return window->main(&start);
    }
    if (argc != 2 || std::strcmp(argv[1], "floor") != 0) {
        std::fprintf(stderr, "usage: after_use program MODULE | after_use floor\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setFont(bench::Floor::defaultFont());
    bench::Floor floor;
    floor.show();
    floor.activateWindow();
    return app.exec();
}
