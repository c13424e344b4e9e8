// What a word from the command line, or from another start, does to the lookup window.
#pragma once

#include <QStringView>

class frmListSearch;

namespace WindowRequest {

// Types the word into the search box as the user would after giving it the focus: the focus selects the whole
// text, then each character goes through the box's key events (key down, key press, the change of the text), so
// the type-ahead completion and the lookup run on it as on typing. An unknown word stays in the box as typed.
void typeIntoSearchBox(frmListSearch &window, QStringView word);

// The word given on the command line of the first start: typed once the window has first become active, after
// the focus that activation gives, so that it ends as a user's typing would and the next key goes on from it.
void typeOnceActive(frmListSearch &window, const QString &word);

// Brings the lookup window back for another start: the About window closes as a click on it would, a minimized
// window is restored, raised and activated, and the word, if any, is typed once the window is active, as at the
// first start (or after a few seconds, on a desktop that does not activate it). Nothing happens once the window has
// been closed: the program is ending.
void comeBack(QStringView word);

} // namespace WindowRequest
