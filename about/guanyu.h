// The About window guanyu: the maker's picture, the credits and the web link; any click but the link goes back.
#pragma once

#include "forms/Form.h"
#include "forms/Label.h"

class guanyu : public forms::Form
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(guanyu)

public:
    // The About window; referring to it while none is loaded creates and loads a new one.
    static guanyu &instance();
    static bool exists();

    forms::Label *Image1 = nullptr;
    forms::Label *Label1 = nullptr;
    forms::Label *web = nullptr;

protected:
    void Form_Load() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    guanyu();
    ~guanyu() override;

    void Form_Click();
    void Image1_Click();
    void Label1_Click();
    void web_Click();

    void CloseAndReturn();

    forms::ClickTracker m_click;
};
