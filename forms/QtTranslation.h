// Qt's own texts (edit menus, dialogs, tooltips) in Simplified Chinese, the language of the program's interface.
#pragma once

class QCoreApplication;

namespace forms {

// Installs Qt's Simplified-Chinese translation on app, whatever the system's locale, so that what Qt draws for
// the program speaks its language. Returns false, leaving Qt's English, when the translation is not installed.
bool installQtChineseTexts(QCoreApplication &app);

// The same, when Qt is first about to draw a text of its own: the first context menu (the edit menus of the
// search box and the panes, by mouse or by key), which is the first place where the program shows one. The first
// frame shows none, so it does not wait for the translation to load.
void installQtChineseTextsBeforeFirstMenu(QCoreApplication &app);

} // namespace forms
