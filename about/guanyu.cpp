// The About window guanyu: the maker's picture, the credits and the web link; any click but the link goes back.
#include "about/guanyu.h"

#include "about/guanyuDefinition.h"
#include "forms/Accessibility.h"
#include "forms/Runtime.h"
#include "forms/Twips.h"
#include "lookup/frmListSearch.h"

#include <QCloseEvent>
#include <QPixmap>

#include <cmath>

namespace {

guanyu *g_instance = nullptr;

namespace Definition = guanyuDefinition;

forms::Label *place(forms::Label *label, const Definition::Control &control)
{
    label->setObjectName(QLatin1String(control.name));
    label->setGeometry(forms::toPixels(control.left, control.top, control.width, control.height));
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, forms::Runtime::color(control.backColor));
    palette.setColor(QPalette::WindowText, forms::Runtime::color(control.foreColor));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

// The nearest whole number, halves to the even neighbour.
double roundHalfEven(double value)
{
    if (std::abs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return std::round(value);
}

} // namespace

guanyu &guanyu::instance()
{
    if (!g_instance) {
        g_instance = new guanyu;
        g_instance->load();
    }
    return *g_instance;
}

bool guanyu::exists()
{
    return g_instance != nullptr;
}

guanyu::guanyu()
{
    setObjectName(QLatin1String(Definition::Name));
    setWindowTitle(QString::fromUtf8(Definition::Caption));
    resize(forms::toPixels(Definition::Width), forms::toPixels(Definition::Height));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, forms::Runtime::color(Definition::BackColor));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(forms::Runtime::font(QLatin1String(Definition::DefaultFont.face), Definition::DefaultFont.points));

    Image1 = place(new forms::Label(this), Definition::Image1);
    Image1->setPicture(QLatin1String(Definition::Picture));
    Label1 = place(new forms::Label(this), Definition::Label1);
    Label1->setText(QString::fromUtf8(Definition::Credits));
    Label1->setLineHeight(Definition::DefaultFont.lineHeight);
    web = place(new forms::Label(this), Definition::web);
    web->setText(QLatin1String(Definition::WebAddress));
    web->setLineHeight(Definition::DefaultFont.lineHeight);
    web->setCursor(Qt::PointingHandCursor);

    connect(Image1, &forms::Label::Click, this, &guanyu::Image1_Click);
    connect(Label1, &forms::Label::Click, this, &guanyu::Label1_Click);
    connect(web, &forms::Label::Click, this, &guanyu::web_Click);
    // Without a mouse: Tab reaches each element, and Space or Enter on it is a click.
    for (forms::Label *label : {Image1, Label1, web})
        label->setFocusPolicy(Qt::TabFocus);
    forms::describe(*this, Definition::AccessibleTexts);
    // The next reference makes a new window, even before this one is deleted.
    connect(this, &forms::Form::Unloaded, this, [this] {
        if (g_instance == this)
            g_instance = nullptr;
    });
}

guanyu::~guanyu()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void guanyu::Form_Load()
{
    const double screenWidth = roundHalfEven(forms::Runtime::screenWidth());
    const double screenHeight = roundHalfEven(forms::Runtime::screenHeight());
    moveTwips(roundHalfEven((screenWidth - widthTwips()) / 2.0), roundHalfEven((screenHeight - heightTwips()) / 2.0));
}

void guanyu::mousePressEvent(QMouseEvent *event)
{
    m_click.press(event);
}

void guanyu::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_click.release(event, this))
        Form_Click();
}

// Alt+F4 or the desktop's close: without this the program would run on with no window to be seen.
void guanyu::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (isLoaded())
        CloseAndReturn();
}

void guanyu::Form_Click()
{
    CloseAndReturn();
}

void guanyu::Image1_Click()
{
    CloseAndReturn();
}

void guanyu::Label1_Click()
{
    CloseAndReturn();
}

void guanyu::web_Click()
{
    // Whether the desktop could open it is not looked at.
    forms::Runtime::openWebAddress(QLatin1String(Definition::WebScheme) + QLatin1String(Definition::WebAddress));
}

void guanyu::CloseAndReturn()
{
    unload();
    frmListSearch::instance().show();
}
