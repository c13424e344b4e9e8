// How the benchmarks drive a lookup window, the program's or the floor's: through its controls' object names
// and by keys, as a user would.
#pragma once

#include "lookup/frmListSearchDefinition.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <vector>

#include "core/table/InstructionTable.h"

namespace bench {

struct Controls
{
    QWidget *window = nullptr;
    QLineEdit *box = nullptr;
    QListView *list = nullptr;
    QPlainTextEdit *text1 = nullptr; // the explanation
    QPlainTextEdit *text2 = nullptr; // name and format
};

inline Controls controlsOf(QWidget &window)
{
    Controls c;
    c.window = &window;
    c.box = window.findChild<QLineEdit *>(QStringLiteral("txtSearch"));
    c.list = window.findChild<QListView *>(QStringLiteral("lstSearch"));
    c.text1 = window.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    c.text2 = window.findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    return c;
}

// Delivers what a key left posted: the update requests, whose handling paints what changed and flushes it to
// the window.
inline void repaint()
{
    QCoreApplication::sendPostedEvents();
}

// Everything pending, the window system's events and timers too, and the window system done with what it was
// sent (a round trip to the X server): a key timed next does not wait for the frames drawn before it. Only outside
// the timed part.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QGuiApplication::sync();
}

// One key, pressed and released, and the repaint it asks for.
inline void key(QWidget *target, Qt::Key key)
{
    QTest::keyClick(target, key);
    repaint();
}

// The letters of text typed into the search box, one whole keystroke each.
inline void type(const Controls &c, QStringView text)
{
    for (const QChar letter : text) {
        QTest::keyClick(c.box, letter.toLatin1());
        repaint();
    }
}

// Empties the search box as a user does, all selected and Backspace, and leaves the focus in it.
inline void clear(const Controls &c)
{
    c.box->setFocus(Qt::TabFocusReason);
    c.box->selectAll();
    QTest::keyClick(c.box, Qt::Key_Backspace);
    settle();
}

// The description texts as the panes show them (line breaks without CR), by field number.
inline const std::vector<QString> &shownFields()
{
    static const std::vector<QString> fields = [] {
        QFile file(QLatin1String(InstructionTable::Descriptions));
        std::vector<QString> read;
        if (file.open(QIODevice::ReadOnly))
            read = InstructionTable::parseFields(QString::fromUtf8(file.readAll()));
        read.resize(InstructionTable::LastField + 1);
        for (QString &field : read)
            field.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return read;
    }();
    return fields;
}

// Whether the panes show the entry of key (nothing for an empty key).
inline bool panesShow(const Controls &c, const QString &key)
{
    if (key.isEmpty())
        return c.text1->toPlainText().isEmpty() && c.text2->toPlainText().isEmpty();
    const int entry = InstructionTable::entryFor(key);
    return entry != 0 && c.text1->toPlainText() == shownFields()[InstructionTable::explanationField(entry)] &&
           c.text2->toPlainText() == shownFields()[InstructionTable::formatField(entry)];
}

} // namespace bench
