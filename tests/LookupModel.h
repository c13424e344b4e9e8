// A reference model of the lookup window's observable state, kept apart from the program's own code.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>

// What a user can see of the lookup window and what the type-ahead module holds, moved on by user actions. The
// type-ahead routines are written afresh from their description; the controls behave as the window runtime's:
// events in the order KeyDown, KeyPress, Change, a write raising Change (every write of the text, even of the
// same text) or Click (a change of the selection) inside the write, a search box of at most 32,767 characters.
// Only the mnemonic keys and their entries are taken from the program, as data.
class LookupModel
{
public:
    enum class Move { Home, End, Left, Right };
    enum class ListKey { Up, Down, Left, Right, Home, End };
    enum class Button { Left, Right, Middle };

    static constexpr int MaxLength = 32767;

    // tabChain: the names of the controls that take the focus by Tab, in tab order; the first one has the focus
    // when the window is first shown.
    explicit LookupModel(const QStringList &tabChain);

    // The type-ahead state.
    qint16 SearchMode = 0;
    qint16 CaretPos = 0;
    qint16 InCompletion = 0;
    qint16 CompletionAllowed = 0;

    // The search box: text, caret and the other end of the selection.
    QString text;
    int cursor = 0;
    int anchor = 0;
    int selStart() const { return qMin(cursor, anchor); }
    int selLength() const { return qAbs(cursor - anchor); }

    // The list: sorted items, the selected index and the item with the keyboard caret (-1: none).
    QStringList items;
    int listIndex = -1;
    int listCaret = -1;

    // The entry the two panes show; 0 while they are empty.
    int shownEntry = 0;

    // The lookup window's focus control (kept while the window is hidden), the windows, the link openings.
    QString focus;
    bool lookupVisible = true;
    bool minimized = false;
    bool aboutOpen = false;
    int linkOpens = 0;

    // A fault planted on purpose, to show that the driver finds and shrinks a disagreement: Delete in the search
    // box also clears the list's selection.
    bool plantedFault = false;

    // User actions in the search box; they do nothing unless it has the focus in the shown window.
    void typeCharacter(QChar character);
    void backspace();
    void deleteKey();
    void clearKey();
    void moveCaret(Move move, bool shift);
    void paste(const QString &clipboard);
    void cut(bool shiftDelete);
    void copy();
    void keyWithCharacterOnly(); // Escape, Enter: a key and its character, no edit
    void commitInputMethod(const QString &commit);
    // An input method that shows its composition in the box first: the composition replaces the selection at
    // once, raising Change without a key, and the commit follows.
    void composeAndCommit(const QString &commit);
    // A click at the start or beyond the end of the search box's text.
    void clickSearchBox(bool atEnd);

    // Tab and Shift+Tab from the focus control.
    void tab(bool backward);

    // The list: keys while it has the focus, a click on an item (row) or beside the items (row -1).
    void listKey(ListKey key);
    void listCharacter(QChar character);
    void listClick(int row, Button button);

    // The title bar: its minimize button or a double click minimizes; the taskbar restores. A press on the bar
    // itself changes nothing that the model holds.
    void minimize();
    void restore();

    // The About round trip.
    void openAbout();
    void pressAboutButtonKey(); // Space on the About button
    void closeAbout();
    void clickLink();

    // The lookup window is shown and not minimized: the user can work in it.
    bool usable() const { return lookupVisible && !minimized; }
    bool searchBoxHasFocus() const { return usable() && focus == QLatin1String("txtSearch"); }
    bool listHasFocus() const { return usable() && focus == QLatin1String("lstSearch"); }

private:
    // The runtime's controls.
    void setText(const QString &newText);
    void setSelStart(int start);
    void setSelLength(int length);
    void setListIndex(int index);
    void moveFocus(const QString &control);
    void edited(bool changed);
    bool removeSelection();
    bool insert(const QString &insertion);

    // Event handlers of the window.
    void txtSearch_Change();
    void lstSearch_Click();

    // The type-ahead routines and the lookup step.
    void NoteSearchKeyDown(int keyCode);
    void NoteSearchKeyPress();
    void CompleteSearchText();
    int FindListMatch(const QString &s) const;
    void CopyListChoice();
    void EnterListMode();
    void SelectSearchText();
    void ShowInstruction();

    QStringList m_tabChain;
    std::map<QString, int> m_entries;
};
