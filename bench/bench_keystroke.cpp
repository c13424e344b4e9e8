// One keystroke in the search box through the whole chain, against one keystroke into a plain line edit.
#include <QLineEdit>

#include "BenchMain.h"
#include "LookupFixture.h"

using namespace LookupFixture;

namespace {

// The floor: a shown line edit with no handlers, a letter typed into it while it is empty.
void PlainLineEdit_Letter(benchmark::State &state)
{
    QLineEdit edit;
    edit.resize(256, 20);
    edit.show();
    edit.activateWindow();
    BenchMain::expect(state, QTest::qWaitForWindowActive(&edit), "the line edit's window should become active");
    for (auto _ : state) {
        edit.clear();
        BenchMain::timed(state, [&] { QTest::keyClick(&edit, 'M'); });
    }
}

// The search box as the user leaves it before a keystroke: focused, with the keys typed before it.
frmListSearch &searchBoxAfter(const QString &keys)
{
    frmListSearch &w = frmListSearch::instance();
    w.txtSearch->setFocus(Qt::TabFocusReason);
    w.lstSearch->setListIndex(-1);
    w.txtSearch->writeText(QString());
    type(w.txtSearch, keys);
    return w;
}

// One key in the search box after the keys before it ('\b' is Backspace); the box must end with its text and
// selection as expected, or the figure measured something else.
void Lookup_SearchKey(benchmark::State &state, const char *before, char key, const char *text, const char *selected)
{
    frmListSearch &w = freshWindow();
    const QString keys = QString(QLatin1Char(key));
    for (auto _ : state) {
        searchBoxAfter(QLatin1String(before));
        BenchMain::timed(state, [&] { type(w.txtSearch, keys); });
    }
    BenchMain::expect(
        state, w.txtSearch->text() == QLatin1String(text) && w.txtSearch->selectedText() == QLatin1String(selected),
        "the search box did not end as expected");
}

// Down in the list on MOV: selects MOVS, which is copied into the search box and shown in the panes.
void Lookup_ListArrow(benchmark::State &state)
{
    frmListSearch &w = freshWindow();
    w.lstSearch->setFocus(Qt::TabFocusReason);
    const int mov = int(w.lstSearch->texts().indexOf(QStringLiteral("MOV")));
    for (auto _ : state) {
        // As after the Down that reached MOV: list mode, MOV copied and shown.
        w.listSearch().EnterListMode();
        w.lstSearch->setListIndex(mov);
        BenchMain::timed(state, [&] { QTest::keyClick(w.lstSearch, Qt::Key_Down); });
    }
    BenchMain::expect(state, w.txtSearch->text() == QLatin1String("MOVS"), "the search box should end as MOVS");
}

// Down in the list, step after step through the whole list: each step shows an entry the panes have not shown
// lately, whose text is laid out anew. The worst case; the others show entries shown a moment before.
void Lookup_ListArrowToAnEntryNotShownLately(benchmark::State &state)
{
    frmListSearch &w = freshWindow();
    w.lstSearch->setFocus(Qt::TabFocusReason);
    int row = 0;
    for (auto _ : state) {
        if (row + 1 >= w.lstSearch->listCount())
            row = 0;
        w.listSearch().EnterListMode();
        w.lstSearch->setListIndex(row);
        BenchMain::timed(state, [&] { QTest::keyClick(w.lstSearch, Qt::Key_Down); });
        ++row;
    }
    BenchMain::expect(state, w.lstSearch->listIndex() == row, "Down should have selected the next item");
}

} // namespace

BENCHMARK(PlainLineEdit_Letter)->UseManualTime()->Unit(benchmark::kMicrosecond);
// "M" into the empty box: completes to MOV, and both panes get the MOV entry.
BENCHMARK_CAPTURE(Lookup_SearchKey, CompletingLetter, "", 'M', "MOV", "OV")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// "O" after "M": completes to MOV again, and the panes show MOV already.
BENCHMARK_CAPTURE(Lookup_SearchKey, LetterKeepingTheEntry, "M", 'O', "MOV", "V")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// "X" after "MO": no item begins with MOX; the scan stops at MUL.
BENCHMARK_CAPTURE(Lookup_SearchKey, LetterMatchingNothing, "MO", 'X', "MOX", "")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Backspace after "M": removes the completed tail and clears the list's selection.
BENCHMARK_CAPTURE(Lookup_SearchKey, Backspace, "M", '\b', "M", "")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Lookup_ListArrow)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Lookup_ListArrowToAnEntryNotShownLately)->UseManualTime()->Unit(benchmark::kMicrosecond);

KESTRAVA_BENCH_MAIN()
