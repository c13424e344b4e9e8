// Starts the program: the application and its start-up window, the lookup window.
#include "forms/Application.h"
#include "forms/QtTranslation.h"
#include "forms/Runtime.h"
#include "lookup/SingleInstance.h"
#include "lookup/WindowRequest.h"
#include "lookup/frmListSearch.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "FirstFrame.h"
#include "core/CommandLine.h"
#include "core/StandardStreams.h"

namespace {

const char *const NoDisplay = "kestrava needs a graphical display: run it on a desktop, or under a virtual one with "
                              "\"xvfb-run -a kestrava\".\n";

bool displayExpected()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Qt ends with an abort when it cannot open the display it was given; say it in one sentence instead.
void startupMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs(NoDisplay, stderr);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    StandardStreams::holdOpen();
    // Look-ups in the terminal, and mistakes on the command line, are answered without a display.
    const CommandLine::Request request = CommandLine::read(argc, argv);
    if (request.inTerminal)
        return CommandLine::runInTerminal(argc, argv);
    if (!displayExpected()) {
        std::fputs(NoDisplay, stderr);
        return EXIT_FAILURE;
    }
    // One window per session: the program already running takes the word over.
    if (const std::optional<int> status = SingleInstance::handOver(request.word))
        return *status;
    const QtMessageHandler previous = qInstallMessageHandler(startupMessages);
    forms::Application app(argc, argv);
    qInstallMessageHandler(previous);
    forms::installQtChineseTexts(app);
    SingleInstance session;
    if (const std::optional<int> status = session.listen(request.word))
        return *status;
    QObject::connect(&session, &SingleInstance::requested, [](const QString &word) { WindowRequest::comeBack(word); });
    // Errors inside the event loop stop at forms::Application; these are the ones raised before it runs.
    try {
        forms::Runtime::start(app);
        frmListSearch &window = frmListSearch::instance();
        // For start-up measurements (bench/): end once the first frame is on the screen.
        if (qEnvironmentVariableIntValue("KESTRAVA_EXIT_AFTER_FIRST_FRAME") != 0)
            window.installEventFilter(new FirstFrameExit(&app));
        window.show();
        if (!request.word.isEmpty())
            WindowRequest::typeOnceActive(window, request.word);
    } catch (const std::exception &error) {
        forms::Application::report(error);
        return EXIT_FAILURE;
    }
    return app.exec();
}
