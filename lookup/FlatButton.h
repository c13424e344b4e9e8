// The About button's control: a flat push button in its stored back colour that looks pressed while held.
#pragma once

#include <QPushButton>

class FlatButton : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlatButton)

public:
    FlatButton(const QString &caption, const QColor &backColor, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
