// The lookup window frmListSearch: search box, mnemonic list and the two description panes.
#pragma once

#include "forms/Form.h"
#include "forms/SingleForm.h"

#include <QString>

#include <vector>

class BForm;
class FlatButton;
class QLabel;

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
    // The description field TextN, N from 3 to 170: the window's copy of the definition, never written.
    const QString &descriptionField(int number) const;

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

    // Read from the definition at the first lookup: the first frame does not show them.
    mutable std::vector<QString> m_descriptions;
};
