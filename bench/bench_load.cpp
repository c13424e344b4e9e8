// Creating and loading the lookup window (centring, the 116 items, the table) against an empty window.
#include <QWidget>

#include "BenchMain.h"
#include "LookupFixture.h"

namespace {

// The floor: a frameless top-level widget of the lookup window's size, created and not shown.
void EmptyWindow_Create(benchmark::State &state)
{
    for (auto _ : state) {
        QWidget *window = nullptr;
        BenchMain::timed(state, [&] {
            window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
            window->resize(874, 548);
        });
        delete window;
    }
}

void Lookup_CreateAndLoad(benchmark::State &state)
{
    int items = 0;
    for (auto _ : state) {
        if (frmListSearch::exists())
            frmListSearch::instance().unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BenchMain::timed(state, [&] { items = frmListSearch::instance().lstSearch->listCount(); });
    }
    BenchMain::expect(state, items == InstructionTable::KeyCount, "the list should hold every key");
}

} // namespace

BENCHMARK(EmptyWindow_Create)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Lookup_CreateAndLoad)->UseManualTime()->Unit(benchmark::kMicrosecond);

KESTRAVA_BENCH_MAIN()
