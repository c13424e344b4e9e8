// Qt's own texts (edit menus, dialogs, tooltips) in Simplified Chinese, the language of the program's interface.
#include "forms/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace forms {

namespace {

// The translation asked for is the application's child by this name, empty until a menu loads it.
QString translationName()
{
    return QStringLiteral("qtbase_zh_CN");
}

} // namespace

void installQtChineseTextsBeforeFirstMenu(QCoreApplication &app)
{
    if (app.findChild<QTranslator *>(translationName(), Qt::FindDirectChildrenOnly) == nullptr)
        (new QTranslator(&app))->setObjectName(translationName());
}

void useQtChineseTexts()
{
    QCoreApplication *app = QCoreApplication::instance();
    auto *translator = app ? app->findChild<QTranslator *>(translationName(), Qt::FindDirectChildrenOnly) : nullptr;
    if (translator == nullptr || !translator->isEmpty())
        return;
    // By file name, not by the system's locale: the interface is Chinese under any locale.
    if (!translator->load(translationName(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator))
        delete translator;
}

} // namespace forms
