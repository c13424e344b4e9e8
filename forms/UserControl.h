// A user control: a child control with per-instance stored settings and the runtime's resize.
#pragma once

#include "forms/Twips.h"

#include <QSet>
#include <QString>
#include <QWidget>

namespace forms {

class PropertyBag;

class UserControl : public QWidget, public TwipsGeometry<UserControl>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserControl)

public:
    explicit UserControl(QWidget *parent = nullptr);

    // A write of the size raises UserControl_Resize inside the write, whether the control is shown or not (Qt
    // holds a hidden widget's resize event back until it is shown). The host's write always reaches the control,
    // even when the size stays; inside the control's own resize handler only a real change does, so that the
    // handler can fix its own size without raising itself for ever.
    void setWidthTwips(int width);
    void setHeightTwips(int height);
    // Both at once, as the host places the control at its stored extent when it loads: one resize.
    void setSizeTwips(int width, int height);

    // The instance's stored settings in the host's definition. Reading marks nothing changed; writing saves
    // every setting and clears the change marks.
    void readProperties(const PropertyBag &PropBag);
    void writeProperties(PropertyBag &PropBag);
    bool isPropertyChanged(const QString &name) const { return m_changed.contains(name); }

protected:
    virtual void UserControl_ReadProperties(const PropertyBag &PropBag) { Q_UNUSED(PropBag) }
    virtual void UserControl_WriteProperties(PropertyBag &PropBag) { Q_UNUSED(PropBag) }
    virtual void UserControl_Resize() {}

    // Marks a stored setting as changed, so that the host's definition saves it.
    void PropertyChanged(const QString &name);

    void resizeEvent(QResizeEvent *event) override;

private:
    void resizeTo(QSize size);
    void raiseResize();

    QSet<QString> m_changed;
    int m_resizeDepth = 0;
};

} // namespace forms
