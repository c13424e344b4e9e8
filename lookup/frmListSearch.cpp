// The lookup window frmListSearch: search box, mnemonic list and the two description panes.
#include "lookup/frmListSearch.h"

#include "about/guanyu.h"
#include "forms/Definition.h"
#include "forms/Errors.h"
#include "forms/Handler.h"
#include "forms/ListBox.h"
#include "forms/MultiLineTextBox.h"
#include "forms/PropertyBag.h"
#include "forms/Runtime.h"
#include "forms/SystemMove.h"
#include "forms/TextBox.h"
#include "forms/Twips.h"
#include "frame/BForm.h"
#include "lookup/FlatButton.h"
#include "lookup/LISTSRCH1.h"
#include "lookup/frmListSearchDefinition.h"

#include <QIcon>
#include <QLabel>
#include <QPaintEvent>
#include <QPixmap>

#include "core/table/InstructionTable.h"

namespace {

namespace Definition = frmListSearchDefinition;

} // namespace

frmListSearch::frmListSearch()
{
    // Checked before the first frame, so that no handler can meet it.
    if (!InstructionTable::fieldsPresent())
        throw forms::RuntimeError("The lookup window's descriptions are missing from the program.");
    setObjectName(QLatin1String(Definition::Name));
    setWindowTitle(QLatin1String(Definition::Caption));
    setWindowIcon(QIcon(forms::Runtime::picture(QLatin1String(Definition::Icon))));
    resize(forms::toPixels(Definition::Width), forms::toPixels(Definition::Height));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, forms::Runtime::color(Definition::BackColor));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(forms::Runtime::defaultFont());
    forms::describe(*this, Definition::Accessible);

    // The title bar is the first child and takes no focus.
    BForm1 = new BForm(this);
    BForm1->setObjectName(QLatin1String(Definition::BForm1.name));
    forms::describe(*BForm1, Definition::BForm1.accessible);
    BForm1->readProperties(forms::storedSettings(Definition::BForm1));
    BForm1->moveTwips(Definition::BForm1.geometry.left, Definition::BForm1.geometry.top);
    BForm1->setSizeTwips(Definition::BForm1.geometry.width, Definition::BForm1.geometry.height);
    Text2 = forms::place(new forms::MultiLineTextBox(this), Definition::Text2);
    Text1 = forms::place(new forms::MultiLineTextBox(this), Definition::Text1);
    lstSearch = forms::place(new forms::ListBox(this), Definition::lstSearch);
    txtSearch = forms::place(new forms::TextBox(this), Definition::txtSearch);
    for (QWidget *plain : std::initializer_list<QWidget *>{Text2, Text1, lstSearch})
        plain->setFont(forms::Runtime::unshaped(plain->font()));
    Label1 = forms::place(new QLabel(QString::fromUtf8(Definition::Label1Caption), this), Definition::Label1);
    gy = forms::place(
        new FlatButton(QString::fromUtf8(Definition::gyCaption), forms::Runtime::color(Definition::gy.backColor), this),
        Definition::gy);
    forms::setTabOrder({{Definition::BForm1.tabIndex, BForm1},
                        {Definition::Text2.tabIndex, Text2},
                        {Definition::Text1.tabIndex, Text1},
                        {Definition::lstSearch.tabIndex, lstSearch},
                        {Definition::txtSearch.tabIndex, txtSearch},
                        {Definition::Label1.tabIndex, Label1},
                        {Definition::gy.tabIndex, gy}});
    m_listSearch = std::make_unique<LISTSRCH1::Module>(LISTSRCH1::Controls{txtSearch, lstSearch, Text1, Text2});

    connect(BForm1, &BForm::MouseDown, this, forms::handler(this, &frmListSearch::BForm1_MouseDown));
    connect(BForm1, &BForm::MinClick, this, forms::handler(this, &frmListSearch::BForm1_MinClick));
    connect(BForm1, &BForm::CloseClick, this, forms::handler(this, &frmListSearch::BForm1_CloseClick));
    connect(BForm1, &BForm::DblClick, this, forms::handler(this, &frmListSearch::BForm1_DblClick));
    connect(lstSearch, &forms::ListBox::Click, this, forms::handler(this, &frmListSearch::lstSearch_Click));
    connect(lstSearch, &forms::ListBox::KeyDown, this, forms::handler(this, &frmListSearch::lstSearch_KeyDown));
    connect(lstSearch, &forms::ListBox::MouseDown, this, forms::handler(this, &frmListSearch::lstSearch_MouseDown));
    connect(txtSearch, &forms::TextBox::Change, this, forms::handler(this, &frmListSearch::txtSearch_Change));
    connect(txtSearch, &forms::TextBox::GotFocus, this, forms::handler(this, &frmListSearch::txtSearch_GotFocus));
    connect(txtSearch, &forms::TextBox::KeyDown, this, forms::handler(this, &frmListSearch::txtSearch_KeyDown));
    connect(txtSearch, &forms::TextBox::KeyPress, this, forms::handler(this, &frmListSearch::txtSearch_KeyPress));
    connect(gy, &QPushButton::clicked, this, forms::handler(this, &frmListSearch::gy_Click));
}

frmListSearch::~frmListSearch() = default;

void frmListSearch::Form_Load()
{
    const float left = (static_cast<float>(forms::Runtime::screenWidth()) - static_cast<float>(widthTwips())) / 2.0f;
    const float top = (static_cast<float>(forms::Runtime::screenHeight()) - static_cast<float>(heightTwips())) / 2.0f;
    moveTwips(left, top);
    m_listSearch->FillMnemonicList();
}

// The size is passed on as it is, also that of a minimized window.
void frmListSearch::Form_Resize()
{
    BForm1->setWidthTwips(widthTwips());
    BForm1->Printform(*this);
}

void frmListSearch::paintEvent(QPaintEvent *event)
{
    BForm1->paintFrame(*this, event->region());
}

void frmListSearch::BForm1_MouseDown(int Button, int Shift, float X, float Y)
{
    Q_UNUSED(Shift)
    if (Button != 1)
        return;
    forms::startSystemMove(*this, BForm1->mapToGlobal(forms::toPixels(X, Y)));
}

void frmListSearch::BForm1_MinClick()
{
    setFormWindowState(1);
}

void frmListSearch::BForm1_CloseClick()
{
    unload();
}

void frmListSearch::BForm1_DblClick()
{
    setFormWindowState(1);
}

void frmListSearch::lstSearch_Click()
{
    m_listSearch->CopyListChoice();
}

void frmListSearch::lstSearch_KeyDown()
{
    m_listSearch->EnterListMode();
}

void frmListSearch::lstSearch_MouseDown()
{
    m_listSearch->EnterListMode();
}

void frmListSearch::txtSearch_Change()
{
    m_listSearch->CompleteSearchText();
    m_listSearch->ShowInstruction();
}

void frmListSearch::txtSearch_GotFocus()
{
    m_listSearch->SelectSearchText();
}

void frmListSearch::txtSearch_KeyDown(int keyCode)
{
    m_listSearch->NoteSearchKeyDown(static_cast<qint16>(keyCode));
}

void frmListSearch::txtSearch_KeyPress()
{
    m_listSearch->NoteSearchKeyPress();
}

void frmListSearch::gy_Click()
{
    hide();
    const bool opening = !guanyu::exists();
    guanyu &about = guanyu::instance();
    // Back here on the closing click; if the lookup window has been unloaded meanwhile, a new one is loaded.
    if (opening)
        connect(&about, &guanyu::Returned, &about, forms::handler([] { frmListSearch::instance().show(); }));
    about.show();
}
