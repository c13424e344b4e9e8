// A window of the runtime: loaded once, moved in twips, shown and hidden, unloaded; the program ends with the last.
#pragma once

#include "forms/Twips.h"

#include <QWidget>

namespace forms {

class Form : public QWidget, public TwipsGeometry<Form>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form)

public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // Raises the load event once; the window is counted as loaded until it is unloaded.
    void load();
    bool isLoaded() const { return m_loaded; }
    // Hides and destroys the window (once the running event has returned). The last unload ends the program.
    void unload();

    // The runtime's WindowState property, 0 normal, 1 minimized, read from the state Qt holds, so it follows
    // what the desktop did too. Qt's windowState() and setWindowState() keep Qt's meaning.
    int formWindowState() const;
    void setFormWindowState(int state);

    static int loadedCount();

    void setVisible(bool visible) override;

signals:
    void Unloaded();

protected:
    virtual void Form_Load() {}
    virtual void Form_Resize() {}

    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_loaded = false;
    // The desktop restored the window after Qt had minimized it (see setVisible).
    bool m_restoredByDesktop = false;
};

} // namespace forms
