// The application-wide services of the window runtime: start-up, the screen, the mouse pointer, fonts and errors.
#include "forms/Runtime.h"

#include "forms/Twips.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QUrl>

namespace forms {

Runtime &Runtime::instance()
{
    static Runtime runtime;
    return runtime;
}

void Runtime::start(QApplication &app)
{
    // The layouts name Windows faces. "宋体" is a Song (Ming) face: on Linux the Simplified-Chinese serif CJK
    // face is its counterpart; without a substitution Qt falls back to a sans or a Japanese face.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                                QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Noto Sans CJK SC")});
    // The program ends when its last window is unloaded, not when the last visible one closes: the lookup
    // window is hidden while the About window is open.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&instance(), &Runtime::lastFormUnloaded, &app, &QCoreApplication::quit);
}

int Runtime::screenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? toTwips(screen->geometry().width()) : 0;
}

int Runtime::screenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? toTwips(screen->geometry().height()) : 0;
}

void Runtime::setMousePointer(MousePointer pointer)
{
    // One value, not Qt's stack of overrides.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (pointer == MousePointer::Arrow)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    else if (pointer == MousePointer::Hourglass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

MousePointer Runtime::mousePointer()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    if (!cursor)
        return MousePointer::Default;
    return cursor->shape() == Qt::WaitCursor ? MousePointer::Hourglass : MousePointer::Arrow;
}

QFont Runtime::font(const QString &face, double points)
{
    QFont font(face);
    font.setPointSizeF(points);
    return font;
}

QFont Runtime::defaultFont()
{
    return font(QStringLiteral("MS Sans Serif"), 8.25);
}

QColor Runtime::color(quint32 value)
{
    if (value & 0x80000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (value & 0xFFu) {
        case 0x05: return palette.color(QPalette::Base);
        case 0x08: return palette.color(QPalette::Text);
        case 0x0F: return palette.color(QPalette::Button);
        case 0x12: return palette.color(QPalette::ButtonText);
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(value & 0xFFu, (value >> 8) & 0xFFu, (value >> 16) & 0xFFu);
}

bool Runtime::openWebAddress(const QString &address)
{
    return QDesktopServices::openUrl(QUrl(address));
}

} // namespace forms
