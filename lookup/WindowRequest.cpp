// What a word from the command line, or from another start, does to the lookup window.
#include "lookup/WindowRequest.h"

#include "about/guanyu.h"
#include "forms/AccessibleWindow.h"
#include "forms/TextBox.h"
#include "lookup/LISTSRCH1.h"
#include "lookup/frmListSearch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <chrono>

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

// Waits for the window's next activation, then types the word once the activation's own focus is delivered. A
// desktop that does not let a program bring itself forward (a Wayland compositor without an activation token)
// never activates a window that comes back: with a limit, the word is typed after it all the same.
class TypeOnceActive : public QObject
{
public:
    TypeOnceActive(frmListSearch &window, const QString &word, std::chrono::milliseconds limit)
        : QObject(&window), m_window(&window), m_word(word)
    {
        window.installEventFilter(this);
        if (limit.count() > 0) {
            m_unanswered.setSingleShot(true);
            connect(&m_unanswered, &QTimer::timeout, this, &TypeOnceActive::type);
            m_unanswered.start(limit);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && watched == m_window) {
            m_unanswered.stop();
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &TypeOnceActive::type, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void type()
    {
        if (m_window) {
            m_window->removeEventFilter(this);
            typeIntoSearchBox(*m_window, m_word);
        }
        deleteLater();
    }

    QPointer<frmListSearch> m_window;
    QString m_word;
    QTimer m_unanswered;
};

// Types the word now if the window is active, else once it is, or once the limit has passed (zero: no limit).
void typeWhenActive(frmListSearch &window, const QString &word, std::chrono::milliseconds limit)
{
    if (window.isActiveWindow())
        typeIntoSearchBox(window, word);
    else
        new TypeOnceActive(window, word, limit);
}

} // namespace

void typeOnceActive(frmListSearch &window, const QString &word)
{
    typeWhenActive(window, word, std::chrono::milliseconds(0));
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
    // Typed after the activation's own focus, which would otherwise select the word away when it comes later.
    if (!word.isEmpty())
        typeWhenActive(window, word.toString(), std::chrono::seconds(3));
}

} // namespace WindowRequest
