// A window of the runtime: loaded once, moved in twips, shown and hidden, unloaded; the program ends with the last.
#include "forms/Form.h"

#include "forms/AccessibleWindow.h"
#include "forms/Runtime.h"

#include <QCloseEvent>
#include <QGuiApplication>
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
    // Qt's X11 platform (QXcbWindow::setWindowState) minimizes a window by asking the desktop and by setting the
    // initial state in its WM_HINTS to iconic, which a desktop reads each time the window is mapped. When the
    // desktop restores the window (the task bar, an activation), Qt takes the new state from the window's WM_STATE
    // (QXcbWindow::handlePropertyNotifyEvent) but leaves the hint iconic, so the window would come back minimized
    // and unseen the next time it is shown. A new native window has the hint unset; no other platform keeps one.
    if (visible && m_restoredByDesktop && !isVisible() && testAttribute(Qt::WA_WState_Created) &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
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
