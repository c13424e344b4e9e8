// Qt's own texts (edit menus, dialogs, tooltips) in Simplified Chinese, the language of the program's interface.
#include "forms/QtTranslation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

namespace forms {

namespace {

// Watches every event until the first context menu's, which it sees before the control that builds the menu.
class BeforeFirstMenu : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ContextMenu) {
            QCoreApplication *app = QCoreApplication::instance();
            app->removeEventFilter(this);
            installQtChineseTexts(*app);
            deleteLater();
        }
        return false;
    }
};

} // namespace

bool installQtChineseTexts(QCoreApplication &app)
{
    // By file name, not by the system's locale: the interface is Chinese under any locale.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

void installQtChineseTextsBeforeFirstMenu(QCoreApplication &app)
{
    app.installEventFilter(new BeforeFirstMenu(&app));
}

} // namespace forms
