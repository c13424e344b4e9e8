// The floor: the least Qt Widgets window that shows what the lookup window shows and does its visible work per key.
#pragma once

#include <QFont>
#include <QLineEdit>
#include <QPixmap>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <vector>

class QListWidget;
class QPlainTextEdit;

namespace bench {

// The search box of the floor: it only tells whether the key being handled deletes.
class FloorSearchBox : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

    bool deleting() const { return m_deleting; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_deleting = false;
};

// The lookup window's looks (size, title bar picture, title, search box, sorted list, two panes with their fonts
// and scroll bars, About button) with plain Qt widgets, and its work per key: inline completion from the list,
// a list choice written into the box, the entry's texts in the panes. It links Qt alone: its mnemonics are an
// array of its own, its pictures and texts resources of its own. Nothing is kept but the texts as read, and they
// are read when first shown, as the program reads them. Its controls carry the program's object names, so one
// driver works both.
class Floor : public QWidget
{
public:
    Floor();

    // The program's font for controls whose definition names none; the application's font in the program.
    static QFont defaultFont();

    // The entry a mnemonic names (exactly, upper case), 0 for none; and an entry's two texts as the panes show
    // them, from the floor's own copy of the descriptions. For checking what a driver made either window show.
    static constexpr int EntryCount = 84;
    static int entryFor(QStringView mnemonic);
    // The 116 mnemonics in the order they are added to the list.
    static std::vector<const char *> mnemonics();
    static QString formatText(int entry);
    static QString explanationText(int entry);

protected:
    // The title bar and the window's edges, pieces of the skin picture, and the caption: painted as the program
    // paints them, on the window itself.
    void paintEvent(QPaintEvent *event) override;

private:
    void complete(const QString &typed);
    void copyListChoice(int row);
    void showEntry(const QString &text);
    void write(QPlainTextEdit *pane, QString &shown, const QString &text);

    QPixmap m_skin;
    FloorSearchBox *m_box = nullptr;
    QListWidget *m_list = nullptr;
    QPlainTextEdit *m_text1 = nullptr;
    QPlainTextEdit *m_text2 = nullptr;
    // What each pane was last given, to skip a write that would change nothing.
    QString m_shown1;
    QString m_shown2;
};

} // namespace bench
