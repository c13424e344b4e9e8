// The floor as a program of its own, for start-up and memory: the lookup window's first frame with plain widgets.
// Under KESTRAVA_EXIT_AFTER_FIRST_FRAME=1 it ends with status 0 once that frame is painted, as kestrava does.
#include "Floor.h"

#include <QApplication>

#include "FirstFrame.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The application's font is the window's, as in the program: documents start with it.
    QApplication::setFont(bench::Floor::defaultFont());
    bench::Floor floor;
    if (qEnvironmentVariableIntValue("KESTRAVA_EXIT_AFTER_FIRST_FRAME") != 0)
        floor.installEventFilter(new FirstFrameExit(&app));
    floor.show();
    return app.exec();
}
