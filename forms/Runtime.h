// The application-wide services of the window runtime: start-up, the screen, the pointer, fonts, colours, pictures.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QSize>
#include <QStringList>

class QApplication;
class QPixmap;

namespace forms {

// The pointer shapes of the application-wide override. Default means no override.
enum class MousePointer { Default, Arrow, Hourglass };

class Runtime : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Runtime)

public:
    static Runtime &instance();

    // Sets up fonts and the program's end for an application that is about to start its first window, and
    // starts counting its activations.
    static void start(QApplication &app);

    // How often the program has become the active one again since start(), coming from another program or from
    // the desktop (after a minimize). Qt counts the change before it moves the focus into the window.
    static int activations() { return instance().m_activations; }

    // The screen's size in twips.
    static int screenWidth();
    static int screenHeight();

    static void setMousePointer(MousePointer pointer);
    static MousePointer mousePointer();

    // The installed families that stand for a face the layouts name ("宋体", "MS Sans Serif"), first choice first.
    static QStringList faceSubstitutes(const QString &face);
    // A font of the window definitions: face names as the layouts give them, mapped to installed faces.
    static QFont font(const QString &face, double points);
    // The font of a window or control whose definition stores none.
    static QFont defaultFont();
    // The font with Qt's text shaping skipped where the script needs none: for controls that lay out much plain
    // text the program gives them (the description panes, the mnemonic list), never for text a user types or
    // pastes, which may need it (combining marks, complex scripts).
    static QFont unshaped(QFont font);

    // A colour value of the definitions, &H00BBGGRR& (or a system colour &H800000nn&), as a QColor.
    static QColor color(quint32 value);

    // A picture of the definitions (a resource), decoded by the reader of the format its name ends in. Left
    // to guess, Qt would load every image plugin to ask whether it reads the picture.
    static QPixmap picture(const QString &resource);
    // Its size, from its header alone, by the same reader.
    static QSize pictureSize(const QString &resource);

    // Hands a web address to the desktop, as its default action for such an address.
    static bool openWebAddress(const QString &address);

signals:
    // The last loaded window was unloaded: the program ends.
    void lastFormUnloaded();

private:
    Runtime() = default;

    int m_activations = 0;
    QMetaObject::Connection m_activationWatch;
};

} // namespace forms
