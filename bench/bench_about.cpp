// The About round trip: the About button, the About window painted, a click on it, the lookup window back.
#include "about/guanyu.h"
#include "about/guanyuDefinition.h"
#include "forms/Twips.h"
#include "lookup/FlatButton.h"
#include "lookup/frmListSearchDefinition.h"

#include <QWidget>

#include "BenchMain.h"
#include "LookupFixture.h"

using namespace LookupFixture;

namespace {

// Shown windows are painted when their expose events are delivered.
void paintShownWindows()
{
    QCoreApplication::processEvents();
}

// The floor: the same moves with empty windows of the two windows' sizes. One of the lookup window's size is
// hidden, one of the About window's size is created, shown and painted, then deleted, and the first is shown
// and painted again.
void EmptyWindows_RoundTrip(benchmark::State &state)
{
    QWidget lookup(nullptr, Qt::Window | Qt::FramelessWindowHint);
    lookup.resize(forms::toPixels(frmListSearchDefinition::Width), forms::toPixels(frmListSearchDefinition::Height));
    lookup.show();
    paintShownWindows();
    for (auto _ : state) {
        BenchMain::timed(state, [&] {
            lookup.hide();
            auto *about = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
            about->resize(forms::toPixels(guanyuDefinition::Width), forms::toPixels(guanyuDefinition::Height));
            about->show();
            paintShownWindows();
            delete about;
            lookup.show();
            paintShownWindows();
        });
    }
}

void About_RoundTrip(benchmark::State &state)
{
    frmListSearch &w = freshWindow();
    paintShownWindows();
    // Any spot of the About window's own background, between the picture and the credits.
    const QPoint background(forms::toPixels(guanyuDefinition::Image1.geometry.width) + 2, forms::toPixels(1500));
    for (auto _ : state) {
        BenchMain::timed(state, [&] {
            w.gy->click();
            paintShownWindows();
            QTest::mouseClick(&guanyu::instance(), Qt::LeftButton, {}, background);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            paintShownWindows();
        });
    }
    BenchMain::expect(state, !guanyu::exists() && w.isVisible(), "the lookup window should be back, alone");
}

} // namespace

BENCHMARK(EmptyWindows_RoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(About_RoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);

KESTRAVA_BENCH_MAIN()
