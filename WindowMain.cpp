// The window side of a start, in a module of its own: the application, its start-up window and the lookup window.
#include "forms/Application.h"
#include "forms/QtTranslation.h"
#include "forms/Runtime.h"
#include "lookup/WindowRequest.h"
#include "lookup/frmListSearch.h"

#include <QAccessible>
#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <xcb/xcb.h>

#include "FirstFrame.h"
#include "WindowStart.h"
#include "core/text/Escaping.h"
#include "core/text/StandardStreams.h"

namespace {

// Said where Qt cannot open the display while the application is made; empty once it is.
QByteArray noDisplaySentence;
// Qt's messages while the application is made, held until it is known whether the platform opened its display.
QByteArray heldMessages;
// Whether Qt found no platform plugin of the name it was given (-platform, QT_QPA_PLATFORM): a warning of
// qt.qpa.plugin, where a plugin that was found but could not connect is an info (Qt 6.4, qguiapplication.cpp).
bool platformNotFound = false;

// Qt's messages, escaped: they may repeat an argument (-display, -platform, -style) or DISPLAY whole. While the
// application is made, Qt ends with an abort when it cannot open the display it was given; that is said in one
// sentence instead of Qt's lines about it, which are kept only where the platform named does not exist.
void messages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = qFormatLogMessage(type, context, message);
    const QByteArray shown = line.isNull() ? QByteArray() : (Escaping::shownMessage(line) + u'\n').toUtf8();
    if (noDisplaySentence.isEmpty()) {
        if (!shown.isEmpty())
            StandardStreams::writeError(shown);
        return;
    }
    if (type == QtFatalMsg) {
        StandardStreams::writeError((platformNotFound ? heldMessages : QByteArray()) + noDisplaySentence);
        std::_Exit(EXIT_FAILURE);
    }
    if (type == QtWarningMsg && qstrcmp(context.category, "qt.qpa.plugin") == 0)
        platformNotFound = true;
    heldMessages += shown;
}

// Whether the X display announces an AT-SPI bus on its root window (AT_SPI_BUS, set by at-spi-bus-launcher), as
// a desktop without a session bus may, for programs run as another user.
bool announcesAtSpiBus(const QString &display)
{
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t *connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    bool announced = false;
    if (xcb_connection_has_error(connection) == 0) {
        static constexpr char atomName[] = "AT_SPI_BUS";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof atomName - 1, atomName), nullptr),
            &std::free);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
                xcb_get_property_reply(
                    connection, xcb_get_property(connection, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                    nullptr),
                &std::free);
            announced = property && xcb_get_property_value_length(property.get()) > 0;
        }
    }
    xcb_disconnect(connection);
    return announced;
}

// Qt's accessibility bridge asks the session bus for the AT-SPI bus. Without a session bus, libdbus starts one of
// its own for the X display (dbus-launch --autolaunch), which outlives the window until the X server ends and
// writes ~/.dbus; nothing here needs one. So where none is named and the display announces no AT-SPI bus (which Qt
// reads only through a session bus), the bridge finds the bus disabled; the environment is the user's again once
// it has looked.
class NoSessionBusStarted
{
public:
    explicit NoSessionBusStarted(const QString &display)
        : m_disabled(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !announcesAtSpiBus(display))
    {
        if (m_disabled)
            qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }

    // Once the application is made: the bridge is made now, and connects or not.
    void bridgeLooked()
    {
        if (!std::exchange(m_disabled, false))
            return;
        QAccessible::isActive();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    bool m_disabled;
};

// A word another start handed over.
void comeBack(const char *word)
{
    WindowRequest::comeBack(QString::fromUtf8(word));
}

int run(const KestravaWindowStart &start)
{
    noDisplaySentence = start.noDisplay;
    qInstallMessageHandler(messages);
    NoSessionBusStarted sessionBus(QString::fromUtf8(start.display));
    forms::Application app(*start.argc, start.argv);
    noDisplaySentence.clear();
    if (!heldMessages.isEmpty())
        StandardStreams::writeError(std::exchange(heldMessages, {}));
    sessionBus.bridgeLooked();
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
