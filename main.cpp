// Starts the program: the application and its start-up window, the lookup window.
#include "forms/FirstFrame.h"
#include "forms/Runtime.h"
#include "lookup/CommandLine.h"
#include "lookup/SingleInstance.h"
#include "lookup/WindowRequest.h"
#include "lookup/frmListSearch.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>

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
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    forms::Runtime::start(app);
    SingleInstance session;
    if (const std::optional<int> status = session.listen(request.word))
        return *status;
    QObject::connect(&session, &SingleInstance::requested, [](const QString &word) { WindowRequest::comeBack(word); });
    try {
        frmListSearch &window = frmListSearch::instance();
        // For start-up measurements (bench/): end once the first frame is on the screen.
        if (qEnvironmentVariableIntValue("KESTRAVA_EXIT_AFTER_FIRST_FRAME") != 0)
            window.installEventFilter(new forms::FirstFrameExit(&app));
        window.show();
        if (!request.word.isEmpty())
            WindowRequest::typeIntoSearchBox(window, request.word);
        return app.exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kestrava: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
