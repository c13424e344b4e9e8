// Starts the program: a terminal look-up or the language server on Qt Core alone, or the window, loaded only then.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <variant>

#include "WindowModule.h"
#include "WindowStart.h"
#include "core/cli/CommandLine.h"
#include "core/text/Escaping.h"
#include "core/text/StandardStreams.h"
#include "session/SingleInstance.h"

namespace {

// What a start without a display is told; over ssh or in a console, the terminal look-up is what it wants. A
// display that is named (-display, DISPLAY, WAYLAND_DISPLAY) but cannot be opened is named in it.
QByteArray noDisplay(const CommandLine::Request &request)
{
    QStringList named{request.display};
    if (request.display.isEmpty())
        named = {qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY")};
    named.removeAll(QString());
    const QString display =
        named.isEmpty()
            ? QStringLiteral("kestrava needs a graphical display")
            : QStringLiteral("kestrava cannot open display %1").arg(Escaping::shown(named.join(QLatin1String(" or "))));
    return display.toUtf8() +
           " for its window: run it on a desktop, or under a virtual one with \"xvfb-run -a kestrava\"; in a "
           "terminal, \"kestrava --print " +
           (request.word.isEmpty() ? QByteArrayLiteral("MNEMONIC") : request.word.toUtf8()) + "\" prints the entry.\n";
}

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

using StandardStreams::say;

// The window's module serves the session once its first frame is shown.
void listen(void *session, void (*requested)(const char *word))
{
    auto *instance = static_cast<SingleInstance *>(session);
    QObject::connect(instance, &SingleInstance::requested,
                     [requested](const QString &word) { requested(word.toUtf8().constData()); });
    instance->listen();
}

} // namespace

int main(int argc, char *argv[])
{
    StandardStreams::holdOpen();
    // Look-ups in the terminal, the language server, and mistakes on the command line are answered without a
    // display and without the window's libraries.
    const CommandLine::Request request = CommandLine::read(argc, argv);
    if (request.inTerminal)
        return CommandLine::runInTerminal(argc, argv);
    const QByteArray noDisplaySentence = noDisplay(request);
    if (!displayExpected(request)) {
        StandardStreams::writeError(noDisplaySentence);
        return EXIT_FAILURE;
    }
    // One window per session: the window already open takes the word over. Looked for with plain system calls,
    // before the window's libraries are loaded; the session's socket is the one for the display Qt will open.
    SingleInstance session({request.display, request.platform});
    if (const std::optional<int> status = session.handOver(request.word))
        return *status;
    // This start shows the window: its module, and with it Qt's GUI libraries, are loaded now.
    const QByteArray path = WindowModule::path();
    if (path.isEmpty()) {
        say(QStringLiteral("cannot find the program's own file to load the window from: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return EXIT_FAILURE;
    }
    const auto loaded = WindowModule::load(path);
    if (const auto *refused = std::get_if<WindowModule::Refusal>(&loaded)) {
        // A program copied away from its module is the usual cause, and the terminal look-ups still work there.
        say(QStringLiteral(
                "cannot load the window: %1: %2; start kestrava where it was built or installed, which finds "
                "its window beside it or in %3 from its folder; \"kestrava --print %4\" works from here")
                .arg(Escaping::shown(Escaping::decodeArgument(path.constData()), 300),
                     Escaping::shown(refused->reason, 300), QStringLiteral(KESTRAVA_WINDOW_MODULE_DIR),
                     request.word.isEmpty() ? QStringLiteral("MNEMONIC") : request.word));
        return EXIT_FAILURE;
    }
    const QByteArray word = request.word.toUtf8();
    const QByteArray display = request.display.toUtf8();
    const KestravaWindowStart window{
        &argc, argv, word.constData(), noDisplaySentence.constData(), display.constData(), &session, listen};
    return std::get<const KestravaWindowInterface *>(loaded)->main(&window);
}
