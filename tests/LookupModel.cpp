// A reference model of the lookup window's observable state, kept apart from the program's own code.
#include "LookupModel.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/table/InstructionTable.h"

namespace {

constexpr qint16 False = 0;
constexpr qint16 True = -1;

constexpr int KeyBack = 8;
constexpr int KeyClear = 12;
constexpr int KeyShift = 16;
constexpr int KeyDelete = 46;
constexpr int KeyOther = 0;

// Lengths and positions of the module are 16-bit; the box never holds more than 32,767 characters.
qint16 length16(const QString &text)
{
    return static_cast<qint16>(qMin<qsizetype>(text.size(), LookupModel::MaxLength));
}

// Case-insensitive, by the upper case of each character: a different fold from the program's, which must not
// matter for mnemonics.
int compareIgnoringCase(QStringView a, QStringView b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].toUpper().unicode();
        const char16_t y = b[i].toUpper().unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The text as the type-ahead compares it: full-width forms of ASCII characters (U+FF01 … U+FF5E, as an input
// method types them in full-width mode) as the ASCII ones, and every character in upper case.
QString searchFolded(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (QChar c : text) {
        if (c >= QChar(0xFF01) && c <= QChar(0xFF5E))
            c = QChar(c.unicode() - 0xFF01 + '!');
        folded += c.toUpper();
    }
    return folded;
}

// The caret stops between characters, never inside a surrogate pair.
int previousPosition(const QString &text, int position)
{
    if (position <= 0)
        return 0;
    --position;
    if (position > 0 && text[position].isLowSurrogate() && text[position - 1].isHighSurrogate())
        --position;
    return position;
}

int nextPosition(const QString &text, int position)
{
    if (position >= text.size())
        return int(text.size());
    ++position;
    if (position < text.size() && text[position].isLowSurrogate() && text[position - 1].isHighSurrogate())
        ++position;
    return position;
}

} // namespace

LookupModel::LookupModel(const QStringList &tabChain) : m_tabChain(tabChain)
{
    for (const InstructionTable::Key &key : InstructionTable::Keys) {
        items << QString::fromLatin1(key.mnemonic);
        m_entries[QString::fromLatin1(key.mnemonic)] = key.entry;
    }
    // The list box keeps its items sorted; the mnemonics are upper-case ASCII, so code order is that order.
    std::sort(items.begin(), items.end());
    focus = tabChain.value(0);
}

// ---- The runtime's controls ----

void LookupModel::setText(const QString &newText)
{
    // Every write raises Change, also one of the text the box holds already.
    text = newText.left(MaxLength);
    cursor = anchor = 0;
    txtSearch_Change();
}

void LookupModel::setSelStart(int start)
{
    cursor = anchor = qMin<int>(start, text.size());
}

void LookupModel::setSelLength(int length)
{
    const int start = selStart();
    anchor = start;
    cursor = start + qMin<int>(length, text.size() - start);
}

void LookupModel::setListIndex(int index)
{
    if (index >= 0)
        listCaret = index;
    if (index == listIndex)
        return;
    listIndex = index;
    lstSearch_Click();
}

void LookupModel::moveFocus(const QString &control)
{
    if (control == focus)
        return;
    // The search box keeps its selection when the focus leaves it.
    focus = control;
    if (focus == QLatin1String("txtSearch"))
        SelectSearchText(); // txtSearch_GotFocus
}

bool LookupModel::removeSelection()
{
    if (cursor == anchor)
        return false;
    const int start = selStart();
    text.remove(start, selLength());
    cursor = anchor = start;
    return true;
}

bool LookupModel::insert(const QString &insertion)
{
    const QString fitting = insertion.left(MaxLength - text.size());
    if (fitting.isEmpty())
        return false;
    text.insert(cursor, fitting);
    cursor = anchor = cursor + int(fitting.size());
    return true;
}

void LookupModel::edited(bool changed)
{
    if (changed)
        txtSearch_Change();
}

// ---- User actions ----

void LookupModel::typeCharacter(QChar character)
{
    if (!searchBoxHasFocus())
        return;
    NoteSearchKeyDown(KeyOther);
    NoteSearchKeyPress();
    const bool removed = removeSelection();
    const bool inserted = insert(QString(character));
    edited(removed || inserted);
}

void LookupModel::backspace()
{
    if (!searchBoxHasFocus())
        return;
    NoteSearchKeyDown(KeyBack);
    NoteSearchKeyPress(); // Backspace delivers character 8
    if (removeSelection()) {
        edited(true);
    } else if (cursor > 0) {
        const int from = previousPosition(text, cursor);
        text.remove(from, cursor - from);
        cursor = anchor = from;
        edited(true);
    }
}

void LookupModel::deleteKey()
{
    if (!searchBoxHasFocus())
        return;
    NoteSearchKeyDown(KeyDelete); // no character
    if (plantedFault)
        setListIndex(-1);
    if (removeSelection()) {
        edited(true);
    } else if (cursor < text.size()) {
        text.remove(cursor, nextPosition(text, cursor) - cursor);
        edited(true);
    }
}

void LookupModel::clearKey()
{
    if (!searchBoxHasFocus())
        return;
    NoteSearchKeyDown(KeyClear);
}

void LookupModel::moveCaret(Move move, bool shift)
{
    if (!searchBoxHasFocus())
        return;
    if (shift)
        NoteSearchKeyDown(KeyShift);
    NoteSearchKeyDown(KeyOther);
    int to = cursor;
    switch (move) {
    case Move::Home:
        to = 0;
        break;
    case Move::End:
        to = int(text.size());
        break;
    // The arrows move from the caret, also when they drop a selection, as the runtime's edit box does.
    case Move::Left:
        to = previousPosition(text, cursor);
        break;
    case Move::Right:
        to = nextPosition(text, cursor);
        break;
    }
    cursor = to;
    if (!shift)
        anchor = to;
}

void LookupModel::paste(const QString &clipboard)
{
    if (!searchBoxHasFocus())
        return;
    NoteSearchKeyDown(KeyOther); // Ctrl
    NoteSearchKeyDown(KeyOther); // V
    NoteSearchKeyPress();        // character 22
    // A single-line box takes the clipboard's text up to its first line break or NUL.
    const QString pasted = clipboard.left(clipboard.indexOf(QRegularExpression(QStringLiteral("[\r\n\\x{0}]"))));
    if (pasted.isEmpty() && cursor == anchor)
        return;
    const bool removed = removeSelection();
    const bool inserted = insert(pasted);
    edited(removed || inserted);
}

void LookupModel::cut(bool shiftDelete)
{
    if (!searchBoxHasFocus())
        return;
    if (shiftDelete) {
        NoteSearchKeyDown(KeyShift);
        NoteSearchKeyDown(KeyDelete); // no character
    } else {
        NoteSearchKeyDown(KeyOther); // Ctrl
        NoteSearchKeyDown(KeyOther); // X
        NoteSearchKeyPress();        // character 24
    }
    edited(removeSelection());
}

void LookupModel::copy()
{
    if (!searchBoxHasFocus())
        return;
    NoteSearchKeyDown(KeyOther); // Ctrl
    NoteSearchKeyDown(KeyOther); // C
    NoteSearchKeyPress();        // character 3
}

void LookupModel::keyWithCharacterOnly()
{
    if (!searchBoxHasFocus())
        return;
    NoteSearchKeyDown(KeyOther);
    NoteSearchKeyPress();
}

void LookupModel::composeAndCommit(const QString &commit)
{
    if (!searchBoxHasFocus())
        return;
    edited(removeSelection());
    commitInputMethod(commit);
}

void LookupModel::clickSearchBox(bool atEnd)
{
    if (!usable())
        return;
    moveFocus(QStringLiteral("txtSearch"));
    cursor = anchor = atEnd ? int(text.size()) : 0;
}

void LookupModel::commitInputMethod(const QString &commit)
{
    if (!searchBoxHasFocus() || commit.isEmpty())
        return;
    NoteSearchKeyDown(KeyOther); // the input method's key
    NoteSearchKeyPress();        // its first character
    const bool removed = removeSelection();
    const bool inserted = insert(commit);
    edited(removed || inserted);
}

void LookupModel::tab(bool backward)
{
    if (!usable() || m_tabChain.isEmpty())
        return;
    if (backward) {
        // Shift goes down first, in the control that has the focus.
        if (focus == QLatin1String("txtSearch"))
            NoteSearchKeyDown(KeyShift);
        else if (focus == QLatin1String("lstSearch"))
            EnterListMode();
    }
    const qsizetype count = m_tabChain.size();
    const qsizetype here = m_tabChain.indexOf(focus);
    qsizetype next;
    if (here < 0)
        next = backward ? count - 1 : 0;
    else
        next = (here + (backward ? count - 1 : 1)) % count;
    moveFocus(m_tabChain[next]);
}

void LookupModel::listKey(ListKey key)
{
    if (!listHasFocus())
        return;
    EnterListMode(); // lstSearch_KeyDown, before the list acts
    const int last = int(items.size()) - 1;
    int to = 0;
    if (listCaret < 0) {
        to = key == ListKey::End ? last : 0;
    } else {
        switch (key) {
        // One column: Left and Right move as Up and Down do.
        case ListKey::Up:
        case ListKey::Left:
            to = qMax(0, listCaret - 1);
            break;
        case ListKey::Down:
        case ListKey::Right:
            to = qMin(last, listCaret + 1);
            break;
        case ListKey::Home:
            to = 0;
            break;
        case ListKey::End:
            to = last;
            break;
        }
    }
    setListIndex(to);
}

void LookupModel::listCharacter(QChar character)
{
    if (!listHasFocus())
        return;
    EnterListMode();
    // The next item after the caret item that begins with the character, round the end of the list.
    const int count = int(items.size());
    for (int step = 1; step <= count; ++step) {
        const int row = (listCaret + step) % count;
        if (compareIgnoringCase(QStringView(items[row]).left(1), QStringView(&character, 1)) == 0) {
            setListIndex(row);
            return;
        }
    }
}

void LookupModel::listClick(int row, Button button)
{
    if (!usable())
        return;
    moveFocus(QStringLiteral("lstSearch"));
    EnterListMode(); // lstSearch_MouseDown, whatever the button
    if (button != Button::Left || row < 0)
        return;
    if (row == listIndex)
        lstSearch_Click(); // a click on the selected item is a click all the same
    else
        setListIndex(row);
}

void LookupModel::minimize()
{
    if (usable())
        minimized = true;
}

void LookupModel::restore()
{
    if (!lookupVisible || !minimized)
        return;
    // The focus comes back from outside the program: no GotFocus, the search box is as it was.
    minimized = false;
}

void LookupModel::openAbout()
{
    if (!usable())
        return;
    moveFocus(QStringLiteral("gy"));
    lookupVisible = false;
    aboutOpen = true;
}

void LookupModel::pressAboutButtonKey()
{
    if (usable() && focus == QLatin1String("gy")) {
        lookupVisible = false;
        aboutOpen = true;
    }
}

void LookupModel::closeAbout()
{
    if (!aboutOpen)
        return;
    aboutOpen = false;
    lookupVisible = true;
    // The shown window gives the focus back to its focus control.
    if (focus == QLatin1String("txtSearch"))
        SelectSearchText();
}

void LookupModel::clickLink()
{
    if (aboutOpen)
        ++linkOpens;
}

// ---- Handlers ----

void LookupModel::txtSearch_Change()
{
    CompleteSearchText();
    ShowInstruction();
}

void LookupModel::lstSearch_Click()
{
    CopyListChoice();
}

// ---- The type-ahead routines ----

void LookupModel::NoteSearchKeyDown(int keyCode)
{
    if (keyCode == KeyBack || keyCode == KeyDelete || keyCode == KeyClear) {
        CompletionAllowed = False;
        if (keyCode == KeyBack)
            setListIndex(-1);
    } else {
        CompletionAllowed = True;
    }
}

void LookupModel::NoteSearchKeyPress()
{
    SearchMode = 1;
    if (CompletionAllowed == True)
        CaretPos = static_cast<qint16>(qMin(length16(text) + 1, MaxLength));
}

void LookupModel::CompleteSearchText()
{
    if (SearchMode != 1 || CompletionAllowed != True || InCompletion != False)
        return;
    const qint16 n = length16(text);
    if (n == 0)
        return;
    if (CaretPos >= n)
        CaretPos = n;
    const int i = FindListMatch(text);
    InCompletion = True;
    if (i == -1) {
        setListIndex(-1);
    } else {
        setListIndex(i);
        setText(items[listIndex]);
        setSelStart(CaretPos);
        setSelLength(length16(text) - CaretPos);
    }
    InCompletion = False;
}

int LookupModel::FindListMatch(const QString &s) const
{
    // The selected item if it begins with the text; otherwise the first item in list order that does.
    const QString typed = searchFolded(s);
    const auto begins = [&](int k) { return searchFolded(items[k]).startsWith(typed); };
    if (listIndex >= 0 && begins(listIndex))
        return listIndex;
    for (int k = 0; k < items.size(); ++k) {
        if (begins(k))
            return k;
    }
    return -1;
}

void LookupModel::CopyListChoice()
{
    if (listIndex >= 0 && SearchMode == 2)
        setText(items[listIndex]);
}

void LookupModel::EnterListMode()
{
    SearchMode = 2;
    CaretPos = 0;
}

void LookupModel::SelectSearchText()
{
    CaretPos = 0;
    setSelStart(0);
    setSelLength(length16(text));
}

void LookupModel::ShowInstruction()
{
    if (text.isEmpty()) {
        shownEntry = 0;
        return;
    }
    const auto found = m_entries.find(text);
    if (found != m_entries.end())
        shownEntry = found->second;
}
