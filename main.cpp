// Starts the program: the application and its start-up window, the lookup window.
#include "forms/Application.h"
#include "forms/QtTranslation.h"
#include "forms/Runtime.h"
#include "lookup/SingleInstance.h"
#include "lookup/WindowRequest.h"
#include "lookup/frmListSearch.h"

#include <cstdlib>
#include <optional>

#include "FirstFrame.h"
#include "core/CommandLine.h"
#include "core/StandardStreams.h"

namespace {

// What a start without a display is told; over ssh or in a console, the terminal look-up is what it wants.
QByteArray noDisplay(const QString &word)
{
    return "kestrava needs a graphical display for its window: run it on a desktop, or under a virtual one with "
           "\"xvfb-run -a kestrava\"; in a terminal, \"kestrava --print " +
           (word.isEmpty() ? QByteArrayLiteral("MNEMONIC") : word.toUtf8()) + "\" prints the entry.\n";
}

// Said where Qt cannot open the display while the application is made; empty once it is.
QByteArray noDisplaySentence;

// Whether a display is there to open: Qt's -platform and -display options count before the environment.
bool displayExpected(const CommandLine::Request &request)
{
    const QString platform = request.platform.isNull() ? qEnvironmentVariable("QT_QPA_PLATFORM") : request.platform;
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) &&
        !platform.startsWith(QLatin1String("wayland")))
        return true;
    return !request.display.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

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
        StandardStreams::writeError((CommandLine::shownMessage(line) + u'\n').toUtf8());
}

} // namespace

int main(int argc, char *argv[])
{
    StandardStreams::holdOpen();
    // Look-ups in the terminal, and mistakes on the command line, are answered without a display.
    const CommandLine::Request request = CommandLine::read(argc, argv);
    if (request.inTerminal)
        return CommandLine::runInTerminal(argc, argv);
    noDisplaySentence = noDisplay(request.word);
    if (!displayExpected(request)) {
        StandardStreams::writeError(noDisplaySentence);
        return EXIT_FAILURE;
    }
    // One window per session: the window already open takes the word over. Looked for with plain system calls,
    // before anything else is loaded; the session's socket is the one for the display Qt will open.
    SingleInstance session({request.display, request.platform});
    if (const std::optional<int> status = session.handOver(request.word))
        return *status;
    qInstallMessageHandler(messages);
    forms::Application app(argc, argv);
    noDisplaySentence.clear();
    forms::installQtChineseTextsBeforeFirstMenu(app);
    QObject::connect(&session, &SingleInstance::requested, [](const QString &word) { WindowRequest::comeBack(word); });
    // Errors inside the event loop stop at forms::Application; these are the ones raised before it runs.
    try {
        forms::Runtime::start(app);
        frmListSearch &window = frmListSearch::instance();
        // For start-up measurements (bench/): end once the first frame is on the screen.
        if (qEnvironmentVariableIntValue("KESTRAVA_EXIT_AFTER_FIRST_FRAME") != 0)
            window.installEventFilter(new FirstFrameExit(&app));
        // Other starts wait for the window's first frame; then it serves them.
        window.installEventFilter(new AfterFirstFrame(&app, [&session] { session.listen(); }));
        window.show();
        if (!request.word.isEmpty())
            WindowRequest::typeOnceActive(window, request.word);
    } catch (const std::exception &error) {
        forms::Application::report(error);
        return EXIT_FAILURE;
    }
    return app.exec();
}
