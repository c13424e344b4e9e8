// The application-wide services of the window runtime: start-up, the screen, the pointer, fonts, colours, pictures.
#include "forms/Runtime.h"

#include "forms/Twips.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

#include <algorithm>

namespace forms {

Runtime &Runtime::instance()
{
    static Runtime runtime;
    return runtime;
}

void Runtime::start(QApplication &app)
{
    for (const QString &face : {QStringLiteral("宋体"), QStringLiteral("MS Sans Serif")})
        QFont::insertSubstitutions(face, faceSubstitutes(face));
    // The runtime's default font is every control's unless its layout names another; it is also the
    // application's, which text documents start with before their box gives them its own.
    QApplication::setFont(defaultFont());
    // The program ends when its last window is unloaded, not when the last visible one closes: the lookup
    // window is hidden while the About window is open.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&instance(), &Runtime::lastFormUnloaded, &app, &QCoreApplication::quit);
    Runtime &runtime = instance();
    if (!runtime.m_activationWatch) {
        runtime.m_activationWatch = QObject::connect(&app, &QGuiApplication::applicationStateChanged, &runtime,
                                                     [&runtime](Qt::ApplicationState state) {
                                                         if (state == Qt::ApplicationActive)
                                                             ++runtime.m_activations;
                                                     });
    }
}

QStringList Runtime::faceSubstitutes(const QString &face)
{
    // The layouts name Windows faces. "宋体" is a Song (Ming) face: on Linux the Simplified-Chinese serif CJK
    // face is its counterpart; without a substitution Qt falls back to a sans or a Japanese face.
    if (face == QStringLiteral("宋体"))
        return {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK")};
    if (face == QStringLiteral("MS Sans Serif"))
        return {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC")};
    return {};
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

namespace {

// The installed face that stands for a face of the definitions: the face itself if installed, else its first
// installed substitute. Qt would look for the missing face first and, not finding it, have fontconfig rank
// every installed font for it, once per font and script; the substitute it ends up with is the same.
QString installedFace(const QString &face)
{
    static QHash<QString, QString> installed;
    auto found = installed.constFind(face);
    if (found != installed.constEnd())
        return *found;
    // The faces are names of real families, never aliases: the installed families are all there is to ask,
    // without having fontconfig resolve each name as an alias first. The program adds no fonts of its own.
    static const QStringList families = QFontDatabase::families();
    const auto isInstalled = [&](const QString &family) { return families.contains(family, Qt::CaseInsensitive); };
    QString family = face;
    if (!isInstalled(face)) {
        const QStringList substitutes = QFont::substitutes(face);
        const auto available = std::find_if(substitutes.begin(), substitutes.end(), isInstalled);
        if (available != substitutes.end())
            family = *available;
    }
    installed.insert(face, family);
    return family;
}

} // namespace

QFont Runtime::font(const QString &face, double points)
{
    QFont font(installedFace(face));
    font.setPointSizeF(points);
    font.setKerning(false);
    return font;
}

QFont Runtime::unshaped(QFont font)
{
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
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
        case 0x05:
            return palette.color(QPalette::Base);
        case 0x08:
            return palette.color(QPalette::Text);
        case 0x0F:
            return palette.color(QPalette::Button);
        case 0x12:
            return palette.color(QPalette::ButtonText);
        default:
            return palette.color(QPalette::Window);
        }
    }
    return QColor(value & 0xFFu, (value >> 8) & 0xFFu, (value >> 16) & 0xFFu);
}

namespace {

// Points the reader at the resource, for the format its name ends in and no other.
void readByName(QImageReader &reader, const QString &resource)
{
    reader.setFileName(resource);
    reader.setFormat(QFileInfo(resource).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
}

} // namespace

QPixmap Runtime::picture(const QString &resource)
{
    QImageReader reader;
    readByName(reader, resource);
    return QPixmap::fromImage(reader.read());
}

QSize Runtime::pictureSize(const QString &resource)
{
    QImageReader reader;
    readByName(reader, resource);
    return reader.size();
}

bool Runtime::openWebAddress(const QString &address)
{
    return QDesktopServices::openUrl(QUrl(address));
}

} // namespace forms
