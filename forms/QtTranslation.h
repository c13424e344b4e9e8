// Qt's own texts (edit menus, dialogs, tooltips) in Simplified Chinese, the language of the program's interface.
#pragma once

class QCoreApplication;

namespace forms {

// Asks for Qt's Simplified-Chinese translation on app, whatever the system's locale, so that what Qt draws for the
// program speaks its language. It is loaded when a control first makes a menu of Qt's (the edit menus of the search
// box and the panes, by mouse or by key), the first place where the program shows a text of Qt's: the first frame
// does not wait for it. Where it is not installed, Qt's English stays.
void installQtChineseTextsBeforeFirstMenu(QCoreApplication &app);

// Called by a control as it makes a menu of Qt's: loads and installs the translation asked for, the first time.
void useQtChineseTexts();

} // namespace forms
