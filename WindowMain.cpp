// The window side of a start, in a module of its own: the application, its start-up window and the lookup window.
#include "forms/Application.h"
#include "forms/QtTranslation.h"
#include "forms/Runtime.h"
#include "lookup/WindowRequest.h"
#include "lookup/frmListSearch.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

#include "FirstFrame.h"
#include "WindowStart.h"
#include "core/text/Escaping.h"
#include "core/text/StandardStreams.h"

namespace {

// Said where Qt cannot open the display while the application is made; empty once it is.
QByteArray noDisplaySentence;

// Qt's messages, escaped: they may repeat an argument (-display, -platform, -style) or DISPLAY whole. While the
// application is made, Qt ends with an abort when it cannot open the display it was given; that is said in one
// sentence instead.
void messages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && !noDisplaySentence.isEmpty()) {
        StandardStreams::writeError(noDisplaySentence);
        std::_Exit(EXIT_FAILURE);
    }
    const QString line = qFormatLogMessage(type, context, message);
    if (!line.isNull())
        StandardStreams::writeError((Escaping::shownMessage(line) + u'\n').toUtf8());
}

// A word another start handed over.
void comeBack(const char *word)
{
    WindowRequest::comeBack(QString::fromUtf8(word));
}

int run(const KestravaWindowStart &start)
{
    noDisplaySentence = start.noDisplay;
    qInstallMessageHandler(messages);
    forms::Application app(*start.argc, start.argv);
    noDisplaySentence.clear();
    forms::installQtChineseTextsBeforeFirstMenu(app);
    const QString word = QString::fromUtf8(start.word);
    // Errors inside the event loop stop at forms::Application; these are the ones raised before it runs.
    try {
        forms::Runtime::start(app);
        frmListSearch &window = frmListSearch::instance();
        // For start-up measurements (bench/): end once the first frame is on the screen.
        if (qEnvironmentVariableIntValue("KESTRAVA_EXIT_AFTER_FIRST_FRAME") != 0)
            window.installEventFilter(new FirstFrameExit(&app));
        // Other starts wait for the window's first frame; then it serves them.
        window.installEventFilter(new AfterFirstFrame(&app, [&start] { start.listen(start.session, comeBack); }));
        window.show();
        if (!word.isEmpty())
            WindowRequest::typeOnceActive(window, word);
    } catch (const std::exception &error) {
        forms::Application::report(error);
        return EXIT_FAILURE;
    }
    return app.exec();
}

int windowMain(const KestravaWindowStart *start)
{
    // Nothing is thrown back into the program, which knows only C.
    try {
        return run(*start);
    } catch (const std::exception &error) {
        forms::Application::report(error);
    } catch (...) {
        std::fputs("kestrava: the window ended with an unknown error\n", stderr);
    }
    return EXIT_FAILURE;
}

} // namespace

extern "C" __attribute__((visibility("default")))
const KestravaWindowInterface kestrava_window_interface{KestravaWindowInterfaceVersion, windowMain};
