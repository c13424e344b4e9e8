// Whole keystrokes in the lookup window, handlers and repaint, against the floor that shows the same.
// Run it on a display that paints (bench/run.sh starts Xvfb); offscreen it is a smoke check.
#include <QEvent>

#include <array>
#include <ctime>
#include <memory>

#include "BenchMain.h"
#include "Drive.h"
#include "Floor.h"
#include "LookupFixture.h"

namespace {

using bench::Controls;

// Paint events delivered to any widget, counted by an application-wide filter.
class PaintCounter : public QObject
{
public:
    using QObject::QObject;
    long paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            ++paints;
        return false;
    }
};

long paintsSoFar()
{
    static PaintCounter *counter = [] {
        auto *filter = new PaintCounter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
        return filter;
    }();
    return counter->paints;
}

enum class Window { Program, Floor };

// The window shown and active, its box empty and focused; the floor is kept in floor.
Controls open(Window which, std::unique_ptr<bench::Floor> &floor)
{
    paintsSoFar();
    QWidget *window = nullptr;
    if (which == Window::Program) {
        window = &LookupFixture::freshWindow();
    } else {
        floor = std::make_unique<bench::Floor>();
        floor->show();
        floor->activateWindow();
        if (!QTest::qWaitForWindowActive(floor.get()))
            qWarning("the floor's window did not become active");
        window = floor.get();
    }
    const Controls c = bench::controlsOf(*window);
    bench::clear(c);
    return c;
}

// Nothing of one window stays on the screen while the other is measured.
void close(const Controls &c)
{
    c.window->hide();
    bench::settle();
}

struct Counted
{
    long paints = 0;
    long keys = 0;
    double cpuSeconds = 0;
};

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Times the keys: the wall time is the figure; the processor time of this thread is reported beside it, since
// on a busy machine it moves less (the X server's share is not in it).
// Not inlined, so that a profiler can collect just the keys (docs/performance.md).
template <typename Keys> [[gnu::noinline]] void timed(benchmark::State &state, Counted &counted, Keys &&keys)
{
    const long paints = paintsSoFar();
    const double cpu = threadCpuSeconds();
    BenchMain::timed(state, keys);
    counted.cpuSeconds += threadCpuSeconds() - cpu;
    counted.paints += paintsSoFar() - paints;
}

void report(benchmark::State &state, const Counted &counted)
{
    state.counters["paints"] = counted.keys ? double(counted.paints) / double(counted.keys) : 0.0;
    state.counters["keys"] = double(counted.keys) / double(state.iterations());
    // Microseconds per iteration, like the time.
    state.counters["cpu_us"] = counted.cpuSeconds * 1e6 / double(state.iterations());
}

// One key after the keys typed before it into the empty box ('\b' is Backspace, 'v' Down in the list); the box
// must end with its text, selection and the entry shown as expected, or the figure measured something else.
void Keystroke(benchmark::State &state, Window which, const char *before, char key, const char *text,
               const char *selected)
{
    std::unique_ptr<bench::Floor> floor;
    const Controls c = open(which, floor);
    Counted counted;
    for (auto _ : state) {
        bench::clear(c);
        bench::type(c, QString::fromLatin1(before));
        QWidget *target = c.box;
        if (key == 'v') {
            target = c.list;
            c.list->setFocus(Qt::TabFocusReason);
        }
        bench::settle();
        timed(state, counted, [&] {
            if (key == 'v')
                bench::key(target, Qt::Key_Down);
            else if (key == '\b')
                bench::key(target, Qt::Key_Backspace);
            else
                bench::type(c, QString(QLatin1Char(key)));
        });
        ++counted.keys;
    }
    report(state, counted);
    const QString shown = c.box->text();
    BenchMain::expect(state,
                      shown == QLatin1String(text) && c.box->selectedText() == QLatin1String(selected) &&
                          (bench::panesShow(c, shown) || InstructionTable::entryFor(shown) == 0),
                      "the window did not end as expected");
    close(c);
}

// Typed letter by letter and deleted again: some 40 entries shown, more than a small cache of them would keep.
constexpr std::array<const char *, 12> Sequence{"MOV",    "JNZ",   "INT",  "REPNE", "XLAT", "AAA",
                                                "LOOPNZ", "CMPSB", "IDIV", "PUSHF", "SAR",  "LDS"};

// Types and deletes the sequence; false as soon as a mnemonic typed whole is not shown.
bool typeSequence(const Controls &c, bool check)
{
    for (const char *mnemonic : Sequence) {
        const QString typed = QLatin1String(mnemonic);
        bench::type(c, typed);
        if (check && (c.box->text() != typed || !bench::panesShow(c, typed)))
            return false;
        for (qsizetype i = 0; i < typed.size(); ++i)
            bench::key(c.box, Qt::Key_Backspace);
    }
    return !check || bench::panesShow(c, QString());
}

void TwelveMnemonics(benchmark::State &state, Window which)
{
    std::unique_ptr<bench::Floor> floor;
    const Controls c = open(which, floor);
    long keysPerSequence = 0;
    for (const char *mnemonic : Sequence)
        keysPerSequence += 2 * long(std::char_traits<char>::length(mnemonic));
    Counted counted;
    for (auto _ : state) {
        bench::clear(c);
        timed(state, counted, [&] { typeSequence(c, false); });
        counted.keys += keysPerSequence;
    }
    report(state, counted);
    bench::clear(c);
    BenchMain::expect(state, typeSequence(c, true), "a mnemonic typed whole was not shown");
    close(c);
}

} // namespace

#define KEYSTROKE_ROW(row, ...)                                                                                        \
    BENCHMARK_CAPTURE(Keystroke, row##_program, Window::Program, __VA_ARGS__)                                          \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMicrosecond);                                                                               \
    BENCHMARK_CAPTURE(Keystroke, row##_floor, Window::Floor, __VA_ARGS__)                                              \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMicrosecond);

// "M" into the empty box: completes to MOV, both panes get the MOV entry.
KEYSTROKE_ROW(CompletingLetter, "", 'M', "MOV", "OV")
// "O" after "M": MOV again, the panes show it already.
KEYSTROKE_ROW(LetterKeepingTheEntry, "M", 'O', "MOV", "V")
// "X" after "MO": no item begins with MOX.
KEYSTROKE_ROW(LetterMatchingNothing, "MO", 'X', "MOX", "")
// Backspace after "M": the completed tail goes, nothing is completed.
KEYSTROKE_ROW(Backspace, "M", '\b', "M", "")
// Down in the list on MOV: MOVS is written into the box and shown.
KEYSTROKE_ROW(DownInTheList, "MOV", 'v', "MOVS", "")

BENCHMARK_CAPTURE(TwelveMnemonics, program, Window::Program)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TwelveMnemonics, floor, Window::Floor)->UseManualTime()->Unit(benchmark::kMillisecond);

KESTRAVA_BENCH_MAIN()
