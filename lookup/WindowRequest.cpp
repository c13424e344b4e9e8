// What a word from the command line, or from another start, does to the lookup window.
#include "lookup/WindowRequest.h"

#include "about/guanyu.h"
#include "forms/TextBox.h"
#include "lookup/LISTSRCH1.h"
#include "lookup/frmListSearch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace WindowRequest {

void typeIntoSearchBox(frmListSearch &window, QStringView word)
{
    forms::TextBox &box = *window.txtSearch;
    // Focus from elsewhere selects the whole text; a box that has the focus already gets the same selection.
    box.setFocus(Qt::OtherFocusReason);
    window.listSearch().SelectSearchText();
    for (const QChar c : word) {
        // Printable ASCII has Qt key codes of its own (upper case for letters); a full-width letter has none.
        const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&box, &release);
    }
}

namespace {

// Waits for the window's first activation, then types the word once the activation's own focus is delivered.
class TypeOnceActive : public QObject
{
public:
    TypeOnceActive(frmListSearch &window, const QString &word) : QObject(&window), m_word(word)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this, window = QPointer<frmListSearch>(static_cast<frmListSearch *>(watched))] {
                    if (window)
                        typeIntoSearchBox(*window, m_word);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QString m_word;
};

} // namespace

void typeOnceActive(frmListSearch &window, const QString &word)
{
    if (window.isActiveWindow())
        typeIntoSearchBox(window, word);
    else
        new TypeOnceActive(window, word);
}

void comeBack(QStringView word)
{
    if (!frmListSearch::exists())
        return;
    if (guanyu::exists())
        guanyu::instance().close();
    frmListSearch &window = frmListSearch::instance();
    if (window.formWindowState() == 1)
        window.setFormWindowState(0);
    window.show();
    window.raise();
    window.activateWindow();
    if (!word.isEmpty())
        typeIntoSearchBox(window, word);
}

} // namespace WindowRequest
