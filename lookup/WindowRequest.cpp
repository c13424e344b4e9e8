// What a word from the command line, or from another start, does to the lookup window.
#include "lookup/WindowRequest.h"

#include "about/guanyu.h"
#include "forms/TextBox.h"
#include "lookup/LISTSRCH1.h"
#include "lookup/frmListSearch.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace WindowRequest {

void typeIntoSearchBox(frmListSearch &window, QStringView word)
{
    forms::TextBox &box = *window.txtSearch;
    // Focus from elsewhere selects the whole text; a box that has the focus already gets the same selection.
    box.setFocus(Qt::OtherFocusReason);
    LISTSRCH1::SelectSearchText();
    for (const QChar c : word) {
        // Printable ASCII has Qt key codes of its own (upper case for letters); a full-width letter has none.
        const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&box, &release);
    }
}

void comeBack(QStringView word)
{
    if (!frmListSearch::exists())
        return;
    if (guanyu::exists())
        guanyu::instance().close();
    frmListSearch &window = frmListSearch::instance();
    if (window.windowState() == 1)
        window.setWindowState(0);
    window.show();
    window.raise();
    window.activateWindow();
    if (!word.isEmpty())
        typeIntoSearchBox(window, word);
}

} // namespace WindowRequest
