// Qt's own texts (edit menus, dialogs, tooltips) in Simplified Chinese, the language of the program's interface.
#pragma once

class QCoreApplication;

namespace forms {

// Installs Qt's Simplified-Chinese translation on app, whatever the system's locale, so that what Qt draws for
// the program speaks its language. Returns false, leaving Qt's English, when the translation is not installed.
bool installQtChineseTexts(QCoreApplication &app);

} // namespace forms
