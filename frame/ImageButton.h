// A button of the title bar shown only as a picture: nothing at rest, one picture under the mouse, one while held.
#pragma once

#include <QAbstractButton>
#include <QIcon>

// It draws no background: at rest the glyph painted on the bar shows through. Any mouse button shows the pressed
// look and any movement over it the hover look, also while held; the release of any button brings the rest
// look back. Only the left button clicks, as on any Qt button.
class ImageButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageButton)

public:
    enum class Look { Rest, Hover, Pressed };

    ImageButton(const QIcon &hover, const QIcon &pressed, QWidget *parent);

    Look look() const { return m_look; }
    void setLook(Look look);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QIcon m_hover;
    QIcon m_pressed;
    Look m_look = Look::Rest;
};
