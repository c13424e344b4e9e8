// Qt's own texts (edit menus, dialogs, tooltips) in Simplified Chinese, the language of the program's interface.
#include "forms/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace forms {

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

} // namespace forms
