// The About window guanyu: the maker's picture, the credits and the web link; any click but the link goes back.
#include "about/guanyu.h"

#include "about/guanyuDefinition.h"
#include "forms/Conversion.h"
#include "forms/Definition.h"
#include "forms/Handler.h"
#include "forms/Runtime.h"
#include "forms/Twips.h"

#include <QCloseEvent>
#include <QPixmap>

#include <algorithm>

namespace {

namespace Definition = guanyuDefinition;

// The credits as a screen reader should say them: each line that has words, without the ornaments around them
// (the box-drawing figure, the arrows before the verses, the commas and full stops closing each line).
QString spokenCredits(QStringView credits)
{
    const auto isWord = [](QChar c) { return c.isLetterOrNumber(); };
    QStringList spoken;
    for (QStringView line : credits.split(u'\n')) {
        const auto first = std::find_if(line.begin(), line.end(), isWord);
        const auto last = std::find_if(line.rbegin(), line.rend(), isWord).base();
        if (first < last)
            spoken << QStringView(first, last).toString();
    }
    return spoken.join(u'，');
}

} // namespace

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
    forms::describe(*this, Definition::Accessible);

    Image1 = forms::place(new forms::Label(this), Definition::Image1);
    Image1->setPicture(QLatin1String(Definition::Picture));
    Label1 = forms::place(new forms::Label(this), Definition::Label1);
    Label1->setText(QString::fromUtf8(Definition::Credits));
    Label1->setLineHeight(Definition::LineHeight);
    Label1->setAccessibleDescription(spokenCredits(QString::fromUtf8(Definition::Credits)) + u'。' +
                                     Label1->accessibleDescription());
    web = forms::place(new forms::Label(this), Definition::web);
    web->setText(QLatin1String(Definition::WebAddress));
    web->setLineHeight(Definition::LineHeight);
    web->setCursor(Qt::PointingHandCursor);

    connect(Image1, &forms::Label::Click, this, forms::handler(this, &guanyu::Image1_Click));
    connect(Label1, &forms::Label::Click, this, forms::handler(this, &guanyu::Label1_Click));
    connect(web, &forms::Label::Click, this, forms::handler(this, &guanyu::web_Click));
    // Without a mouse: Tab reaches each element, and Space or Enter on it is a click.
    for (forms::Label *label : {Image1, Label1, web})
        label->setFocusPolicy(Qt::TabFocus);
    forms::setTabOrder({{Definition::Image1.tabIndex, Image1},
                        {Definition::Label1.tabIndex, Label1},
                        {Definition::web.tabIndex, web}});
}

void guanyu::Form_Load()
{
    const double screenWidth = forms::roundHalfEven(forms::Runtime::screenWidth());
    const double screenHeight = forms::roundHalfEven(forms::Runtime::screenHeight());
    moveTwips(forms::roundHalfEven((screenWidth - widthTwips()) / 2.0),
              forms::roundHalfEven((screenHeight - heightTwips()) / 2.0));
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
    emit Returned();
}
