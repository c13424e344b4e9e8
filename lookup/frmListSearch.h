// The lookup window frmListSearch: search box, mnemonic list and the two description panes.
#pragma once

#include "forms/Form.h"
#include "forms/SingleForm.h"

#include <memory>

class BForm;
class FlatButton;
class QLabel;

namespace LISTSRCH1 {
class Module;
} // namespace LISTSRCH1

namespace forms {
class ListBox;
class MultiLineTextBox;
class TextBox;
} // namespace forms

// The one lookup window, frmListSearch::instance(); referring to it while none is loaded creates and loads it.
class frmListSearch : public forms::Form, public forms::SingleForm<frmListSearch>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmListSearch)
    friend class forms::SingleForm<frmListSearch>;

public:
    // The window's LISTSRCH1: the type-ahead state and the routines that work on this window's controls.
    LISTSRCH1::Module &listSearch() { return *m_listSearch; }
    const LISTSRCH1::Module &listSearch() const { return *m_listSearch; }

    BForm *BForm1 = nullptr;
    QLabel *Label1 = nullptr;
    forms::TextBox *txtSearch = nullptr;
    forms::ListBox *lstSearch = nullptr;
    forms::MultiLineTextBox *Text2 = nullptr;
    forms::MultiLineTextBox *Text1 = nullptr;
    FlatButton *gy = nullptr;

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void paintEvent(QPaintEvent *event) override;

private:
    frmListSearch();
    ~frmListSearch() override;

    void BForm1_MouseDown(int Button, int Shift, float X, float Y);
    void BForm1_MinClick();
    void BForm1_CloseClick();
    void BForm1_DblClick();
    void lstSearch_Click();
    void lstSearch_KeyDown();
    void lstSearch_MouseDown();
    void txtSearch_Change();
    void txtSearch_GotFocus();
    void txtSearch_KeyDown(int keyCode);
    void txtSearch_KeyPress();
    void gy_Click();

    std::unique_ptr<LISTSRCH1::Module> m_listSearch;
};
