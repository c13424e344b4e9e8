// Memory after use: shows every one of the 84 entries once, typed into the search box of the program's window or
// the floor's, then ends; the start-up runner reads the process's peak resident memory.
//   after_use program|floor
// Ends with status 1 if an entry was not shown.
#include "forms/Runtime.h"
#include "lookup/frmListSearch.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>

#include "Drive.h"
#include "Floor.h"

int main(int argc, char *argv[])
{
    const bool program = argc == 2 && std::strcmp(argv[1], "program") == 0;
    if (!program && !(argc == 2 && std::strcmp(argv[1], "floor") == 0)) {
        std::fprintf(stderr, "usage: after_use program|floor\n");
        return 2;
    }
    QApplication app(argc, argv);
    // Each window starts as in its own program.
    std::unique_ptr<bench::Floor> floor;
    QWidget *window = nullptr;
    if (program) {
        forms::Runtime::start(app);
        window = &frmListSearch::instance();
    } else {
        QApplication::setFont(bench::Floor::defaultFont());
        floor = std::make_unique<bench::Floor>();
        window = floor.get();
    }
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return 1;
    const bench::Controls c = bench::controlsOf(*window);

    // Each entry by its first key.
    int shown = 0;
    for (const InstructionTable::Key &key : InstructionTable::Keys) {
        if (key.entry <= shown)
            continue;
        bench::clear(c);
        const QString mnemonic = QLatin1String(key.mnemonic);
        bench::type(c, mnemonic);
        bench::settle();
        if (!bench::panesShow(c, mnemonic)) {
            std::fprintf(stderr, "after_use: %s was not shown\n", key.mnemonic);
            return 1;
        }
        shown = key.entry;
    }
    if (shown != InstructionTable::EntryCount) {
        std::fprintf(stderr, "after_use: %d entries shown\n", shown);
        return 1;
    }
    return 0;
}
