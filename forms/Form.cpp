// A window of the runtime: loaded once, moved in twips, shown and hidden, unloaded; the program ends with the last.
#include "forms/Form.h"

#include "forms/AccessibleWindow.h"
#include "forms/Runtime.h"

#include <QCloseEvent>
#include <QWindowStateChangeEvent>

namespace forms {

namespace {
int g_loadedForms = 0;
}

Form::Form(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    announceFormsAsWindows();
}

Form::~Form()
{
    if (m_loaded) {
        m_loaded = false;
        --g_loadedForms;
    }
}

void Form::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    ++g_loadedForms;
    Form_Load();
}

void Form::unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    hide();
    emit Unloaded();
    // The unload usually comes from one of the window's own handlers, so the widgets must outlive it.
    deleteLater();
    if (--g_loadedForms == 0)
        emit Runtime::instance().lastFormUnloaded();
}

int Form::formWindowState() const
{
    return isMinimized() ? 1 : 0;
}

void Form::setFormWindowState(int state)
{
    if (state == 1) {
        showMinimized();
    } else {
        showNormal();
        m_restoredByDesktop = false;
    }
}

void Form::setVisible(bool visible)
{
    // On X11 Qt minimizes a window by asking the desktop and by marking the window to be mapped minimized; when
    // the desktop restores it (the task bar, an activation), Qt takes the state back but never the mark, so the
    // window would come back minimized and unseen the next time it is shown. A new native window has no mark.
    if (visible && m_restoredByDesktop && !isVisible() && testAttribute(Qt::WA_WState_Created)) {
        m_restoredByDesktop = false;
        destroy();
    }
    QWidget::setVisible(visible);
}

int Form::loadedCount()
{
    return g_loadedForms;
}

void Form::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Form::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Minimizing and restoring do not change a Qt widget's size, but the runtime reports them as resizes.
    if (event->type() == QEvent::WindowStateChange) {
        if ((static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized) && !isMinimized())
            m_restoredByDesktop = true;
        Form_Resize();
    }
}

void Form::closeEvent(QCloseEvent *event)
{
    // The window system's close (Alt+F4, the taskbar) unloads the window, as the runtime's does; a hidden but
    // loaded window would keep the program running with nothing on the screen.
    event->accept();
    unload();
}

} // namespace forms
