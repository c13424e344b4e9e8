// The About window guanyu: the maker's picture, the credits and the web link; any click but the link goes back.
#pragma once

#include "forms/Form.h"
#include "forms/Label.h"
#include "forms/SingleForm.h"

// The About window, guanyu::instance(): created and loaded when it is opened, gone once it is closed.
class guanyu : public forms::Form, public forms::SingleForm<guanyu>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(guanyu)
    friend class forms::SingleForm<guanyu>;

public:
    forms::Label *Image1 = nullptr;
    forms::Label *Label1 = nullptr;
    forms::Label *web = nullptr;

signals:
    // A click closed the window: whoever opened it shows itself again. It is raised after the unload.
    void Returned();

protected:
    void Form_Load() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    guanyu();
    ~guanyu() override = default;

    void Form_Click();
    void Image1_Click();
    void Label1_Click();
    void web_Click();

    void CloseAndReturn();

    forms::ClickTracker m_click;
};
