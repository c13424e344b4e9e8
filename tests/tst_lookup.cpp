// Tests of the lookup window: type-ahead search, list choice, the exact lookup, pointer, centring and bad input.
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>

#include <algorithm>

#include "LookupFixture.h"

using namespace LookupFixture;

class LookupTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;

    void searchBoxGetsFocusByTab()
    {
        w->lstSearch->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w->lstSearch, Qt::Key_Tab);
        QVERIFY(w->txtSearch->hasFocus());
    }

    void clickItem(const QString &text)
    {
        QCOMPARE(w->lstSearch->texts().count(text), 1);
        const QRect rect = itemRect(w->lstSearch, int(w->lstSearch->texts().indexOf(text)));
        QTest::mouseClick(w->lstSearch->viewport(), Qt::LeftButton, {}, rect.center());
    }

    void verifyPanesShow(const QString &key)
    {
        const auto [explanation, format] = entryTexts(key);
        QCOMPARE(w->Text1->text(), explanation);
        QCOMPARE(w->Text2->text(), format);
    }

private slots:
    void initTestCase() { forms::Runtime::start(*qApp); }
    void init() { w = &freshWindow(); }

    void typingCompletesFromTheList_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shown");

        QTest::newRow("M") << "M"
                           << "MOV" << 1 << 2 << "MOV"
                           << "MOV";
        QTest::newRow("MO") << "MO"
                            << "MOV" << 2 << 1 << "MOV"
                            << "MOV";
        QTest::newRow("MOV") << "MOV"
                             << "MOV" << 3 << 0 << "MOV"
                             << "MOV";
        QTest::newRow("MOVS") << "MOVS"
                              << "MOVS" << 4 << 0 << "MOVS"
                              << "MOVS";
        QTest::newRow("MOVSB") << "MOVSB"
                               << "MOVSB" << 5 << 0 << "MOVSB"
                               << "MOVSB";
        QTest::newRow("lower case takes the item's case") << "mo"
                                                          << "MOV" << 2 << 1 << "MOV"
                                                          << "MOV";
        QTest::newRow("MOX stays as typed") << "MOX"
                                            << "MOX" << 3 << 0 << ""
                                            << "MOV";
        QTest::newRow("J") << "J"
                           << "JA" << 1 << 1 << "JA"
                           << "JA";
        QTest::newRow("Backspace leaves J uncompleted") << "J\b"
                                                        << "J" << 1 << 0 << ""
                                                        << "JA";
        QTest::newRow("J Backspace A scans from the top") << "J\bA"
                                                          << "JA" << 2 << 0 << "JA"
                                                          << "JA";
        QTest::newRow("Delete of the tail keeps the item") << "M\x7f"
                                                           << "M" << 1 << 0 << "MOV"
                                                           << "MOV";
        QTest::newRow("Clear of the tail keeps the item") << "M\x0c"
                                                          << "MOV" << 1 << 2 << "MOV"
                                                          << "MOV";
        QTest::newRow("L") << "L"
                           << "LAHF" << 1 << 3 << "LAHF"
                           << "LAHF";
        QTest::newRow("LO") << "LO"
                            << "LOCK" << 2 << 2 << "LOCK"
                            << "LOCK";
        QTest::newRow("LOO") << "LOO"
                             << "LOOP" << 3 << 1 << "LOOP"
                             << "LOOP";
        QTest::newRow("LOOP") << "LOOP"
                              << "LOOP" << 4 << 0 << "LOOP"
                              << "LOOP";
        QTest::newRow("LOOPN gives LOOPNE") << "LOOPN"
                                            << "LOOPNE" << 5 << 1 << "LOOPNE"
                                            << "LOOPNE";
        QTest::newRow("I") << "I"
                           << "IDIV" << 1 << 3 << "IDIV"
                           << "IDIV";
        QTest::newRow("IN is an item") << "IN"
                                       << "IN" << 2 << 0 << "IN"
                                       << "IN";
        QTest::newRow("INT") << "INT"
                             << "INT" << 3 << 0 << "INT"
                             << "INT";
        QTest::newRow("Z matches nothing") << "Z"
                                           << "Z" << 1 << 0 << ""
                                           << "";
    }

    void typingCompletesFromTheList()
    {
        QFETCH(QString, keys);
        searchBoxGetsFocusByTab();
        type(w->txtSearch, keys);
        QTEST(w->txtSearch->text(), "text");
        QTEST(w->txtSearch->selStart(), "selStart");
        QTEST(w->txtSearch->selLength(), "selLength");
        QTEST(selectedItem(w->lstSearch), "item");
        QFETCH(QString, shown);
        verifyPanesShow(shown);
        QCOMPARE(w->listSearch().state().InCompletion, LISTSRCH1::False);
    }

    void keyEventsComeInTheRuntimesOrder_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("modifiers");

        const int none = Qt::NoModifier;
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << QStringList{"down 65", "press 97", "change"} << none;
        QTest::newRow("Backspace delivers 8")
            << int(Qt::Key_Backspace) << "\b" << QStringList{"down 8", "press 8", "change"} << none;
        QTest::newRow("Delete delivers no character")
            << int(Qt::Key_Delete) << "\x7f" << QStringList{"down 46", "change"} << none;
        QTest::newRow("Clear") << int(Qt::Key_Clear) << "" << QStringList{"down 12"} << none;
        QTest::newRow("arrow") << int(Qt::Key_Left) << "" << QStringList{"down 37"} << none;
        QTest::newRow("Ctrl+B delivers 2 whatever the text")
            << int(Qt::Key_B) << "b" << QStringList{"down 66", "press 2"} << int(Qt::ControlModifier);
    }

    void keyEventsComeInTheRuntimesOrder()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        forms::TextBox box;
        box.writeText(QStringLiteral("xyz"));
        box.setCursorPosition(1);
        QStringList events;
        connect(&box, &forms::TextBox::KeyDown, [&](int code, int) { events << QStringLiteral("down %1").arg(code); });
        connect(&box, &forms::TextBox::KeyPress, [&](int code) { events << QStringLiteral("press %1").arg(code); });
        connect(&box, &forms::TextBox::Change, [&] { events << QStringLiteral("change"); });
        QFETCH(int, modifiers);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCoreApplication::sendEvent(&box, &press);
        QTEST(events, "events");
    }

    void changeNestsInsideTheWriteThatCausesIt()
    {
        forms::TextBox box;
        QStringList seen;
        connect(&box, &forms::TextBox::Change, [&] {
            seen << box.text();
            if (box.text() == QLatin1String("a"))
                box.writeText(QStringLiteral("ab"));
            seen << QStringLiteral("end ") + box.text();
        });
        box.writeText(QStringLiteral("a"));
        QCOMPARE(seen, (QStringList{"a", "ab", "end ab", "end ab"}));
    }

    void everyWriteRaisesChangeInsideIt()
    {
        forms::TextBox box;
        box.writeText(QStringLiteral("NOP"));
        QStringList seen;
        connect(&box, &forms::TextBox::Change, [&] { seen << box.text(); });
        box.writeText(QStringLiteral("NOP"));
        box.writeText(QString());
        box.writeText(QString());
        QCOMPARE(seen, (QStringList{"NOP", "", ""}));
        QCOMPARE(box.cursorPosition(), 0);
        // A change through QLineEdit's own write is a change too.
        static_cast<QLineEdit &>(box).setText(QStringLiteral("MOV"));
        QCOMPARE(seen.last(), QStringLiteral("MOV"));
        QCOMPARE(seen.size(), 4);
    }

    void clickingTheShownItemAgainShowsItsTextsAgain()
    {
        clickItem(QStringLiteral("NOP"));
        w->Text1->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(w->Text1, QStringLiteral("edited"));
        QVERIFY(w->Text1->text() != entryTexts(QStringLiteral("NOP")).first);
        clickItem(QStringLiteral("NOP"));
        QCOMPARE(w->txtSearch->text(), QStringLiteral("NOP"));
        verifyPanesShow(QStringLiteral("NOP"));
    }

    // An input method in full-width mode commits ｍｏｖ: it completes as mov does.
    void fullWidthTextCompletesAsItsAsciiDoes_data()
    {
        QTest::addColumn<QStringList>("commits");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shown");

        QTest::newRow("ｍ") << QStringList{"ｍ"} << "MOV" << 1 << 2 << "MOV"
                            << "MOV";
        QTest::newRow("ｍ ｏ ｖ") << QStringList{"ｍ", "ｏ", "ｖ"} << "MOV" << 3 << 0 << "MOV"
                                  << "MOV";
        QTest::newRow("Ｍ Ｏ Ｖ Ｓ Ｂ") << QStringList{"Ｍ", "Ｏ", "Ｖ", "Ｓ", "Ｂ"} << "MOVSB" << 5 << 0 << "MOVSB"
                                        << "MOVSB";
        QTest::newRow("ｍｏｖ at once") << QStringList{"ｍｏｖ"} << "MOV" << 1 << 2 << "MOV"
                                        << "MOV";
        QTest::newRow("mov at once, the same") << QStringList{"mov"} << "MOV" << 1 << 2 << "MOV"
                                               << "MOV";
        QTest::newRow("ｊ") << QStringList{"ｊ"} << "JA" << 1 << 1 << "JA"
                            << "JA";
        QTest::newRow("ｌ ｏ ｏ ｐ ｎ") << QStringList{"ｌ", "ｏ", "ｏ", "ｐ", "ｎ"} << "LOOPNE" << 5 << 1 << "LOOPNE"
                                        << "LOOPNE";
        QTest::newRow("ｍ ｏ ｘ stays as typed") << QStringList{"ｍ", "ｏ", "ｘ"} << "MOｘ" << 3 << 0 << ""
                                                 << "MOV";
        QTest::newRow("ｚ matches nothing") << QStringList{"ｚ"} << "ｚ" << 1 << 0 << ""
                                            << "";
    }

    void fullWidthTextCompletesAsItsAsciiDoes()
    {
        QFETCH(QStringList, commits);
        searchBoxGetsFocusByTab();
        for (const QString &commit : commits) {
            QInputMethodEvent event;
            event.setCommitString(commit);
            QCoreApplication::sendEvent(w->txtSearch, &event);
        }
        QTEST(w->txtSearch->text(), "text");
        QTEST(w->txtSearch->selStart(), "selStart");
        QTEST(w->txtSearch->selLength(), "selLength");
        QTEST(selectedItem(w->lstSearch), "item");
        QFETCH(QString, shown);
        verifyPanesShow(shown);
    }

    void theModuleWorksOnItsOwnControlsWithFreshState()
    {
        // The window's module is left mid-typing; a module of other controls knows nothing of it.
        type(w->txtSearch, QStringLiteral("J"));
        QCOMPARE(w->listSearch().state().SearchMode, LISTSRCH1::TypingMode);
        QWidget host;
        auto *search = new forms::TextBox(&host);
        auto *list = new forms::ListBox(&host);
        auto *text1 = new forms::MultiLineTextBox(&host);
        auto *text2 = new forms::MultiLineTextBox(&host);
        LISTSRCH1::Module module({search, list, text1, text2});
        QCOMPARE(module.state().SearchMode, qint16(0));
        QCOMPARE(module.state().CaretPos, qint16(0));
        QCOMPARE(module.state().InCompletion, LISTSRCH1::False);
        QCOMPARE(module.state().CompletionAllowed, LISTSRCH1::False);
        connect(search, &forms::TextBox::Change, [&] {
            module.CompleteSearchText();
            module.ShowInstruction();
        });
        module.FillMnemonicList();
        QCOMPARE(list->listCount(), InstructionTable::KeyCount);
        module.NoteSearchKeyDown(77);
        module.NoteSearchKeyPress();
        search->insert(QStringLiteral("M"));
        QCOMPARE(search->text(), QStringLiteral("MOV"));
        QCOMPARE(std::pair(text1->text(), text2->text()), entryTexts(QStringLiteral("MOV")));
        module.SelectSearchText();
        QCOMPARE(search->selLength(), 3);
        module.NoteSearchKeyDown(8);
        QCOMPARE(list->listIndex(), -1);
        QCOMPARE(w->txtSearch->text(), QStringLiteral("JA"));
        QCOMPARE(w->listSearch().state().CaretPos, qint16(1));
        // A new window starts afresh.
        w->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(frmListSearch::instance().listSearch().state().SearchMode, qint16(0));
        QCOMPARE(frmListSearch::instance().listSearch().state().CaretPos, qint16(0));
    }

    void clickingAnItemCopiesItAndShowsItsEntry()
    {
        clickItem(QStringLiteral("XCHG"));
        QCOMPARE(w->txtSearch->text(), QStringLiteral("XCHG"));
        QCOMPARE(w->txtSearch->selLength(), 0);
        QCOMPARE(w->listSearch().state().SearchMode, LISTSRCH1::ListMode);
        verifyPanesShow(QStringLiteral("XCHG"));
    }

    void theSelectedItemWinsAfterTabFromTheList()
    {
        clickItem(QStringLiteral("MOVSB"));
        QTest::keyClick(w->lstSearch, Qt::Key_Tab);
        QVERIFY(w->txtSearch->hasFocus());
        QCOMPARE(w->txtSearch->selLength(), 5);
        QCOMPARE(w->listSearch().state().CaretPos, qint16(0));
        QTest::keyClick(w->txtSearch, 'M');
        QCOMPARE(w->txtSearch->text(), QStringLiteral("MOVSB"));
        QCOMPARE(w->txtSearch->selStart(), 1);
        QCOMPARE(w->txtSearch->selLength(), 4);
    }

    void arrowKeysCopyEachItem()
    {
        // Tab from Text1 gives the list the focus with nothing selected: the first Down selects the first item.
        w->Text1->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w->Text1, Qt::Key_Tab);
        QVERIFY(w->lstSearch->hasFocus());
        QCOMPARE(w->lstSearch->listIndex(), -1);
        const QStringList expected{"AAA", "AAD", "AAM", "AAD"};
        const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up};
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(w->lstSearch, keys[i]);
            QCOMPARE(w->txtSearch->text(), expected[i]);
            verifyPanesShow(expected[i]);
        }
        QTest::keyClick(w->lstSearch, Qt::Key_End);
        QCOMPARE(w->txtSearch->text(), QStringLiteral("XOR"));
    }

    void otherButtonsAndBlankSpaceKeepTheSelection()
    {
        clickItem(QStringLiteral("NOP"));
        const QRect rect = itemRect(w->lstSearch, w->lstSearch->listIndex() + 1);
        QTest::mouseClick(w->lstSearch->viewport(), Qt::RightButton, {}, rect.center());
        QCOMPARE(selectedItem(w->lstSearch), QStringLiteral("NOP"));
        QTest::mouseClick(w->lstSearch->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          itemRect(w->lstSearch, w->lstSearch->listIndex()).center());
        QCOMPARE(selectedItem(w->lstSearch), QStringLiteral("NOP"));
        QCOMPARE(w->listSearch().state().SearchMode, LISTSRCH1::ListMode);
    }

    void clickingTheSelectedItemAgainCopiesItAgain()
    {
        clickItem(QStringLiteral("NOP"));
        w->txtSearch->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->txtSearch, Qt::Key_Delete);
        QCOMPARE(w->txtSearch->text(), QString());
        QCOMPARE(selectedItem(w->lstSearch), QStringLiteral("NOP"));
        clickItem(QStringLiteral("NOP"));
        QCOMPARE(w->txtSearch->text(), QStringLiteral("NOP"));
    }

    void theSearchBoxKeepsItsSelectionWithoutTheFocus()
    {
        searchBoxGetsFocusByTab();
        type(w->txtSearch, QStringLiteral("M"));
        w->lstSearch->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->txtSearch->selStart(), 1);
        QCOMPARE(w->txtSearch->selLength(), 2);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w->txtSearch, &activate);
        QCoreApplication::processEvents();
        QCOMPARE(w->txtSearch->selLength(), 2);
        QCOMPARE(w->listSearch().state().SearchMode, LISTSRCH1::TypingMode);
    }

    void nothingActsBeforeTheFirstKeyPress()
    {
        w->txtSearch->writeText(QStringLiteral("MO"));
        QCOMPARE(w->txtSearch->text(), QStringLiteral("MO"));
        QCOMPARE(w->lstSearch->listIndex(), -1);
        w->lstSearch->setListIndex(5);
        QCOMPARE(w->txtSearch->text(), QStringLiteral("MO"));
        QCOMPARE(w->listSearch().state().SearchMode, qint16(0));
    }

    void focusSelectsTheWholeSearchText()
    {
        // Typed and completed, left for the list without a key there: the focus back starts the tail afresh.
        type(w->txtSearch, QStringLiteral("ST"));
        QVERIFY(w->listSearch().state().CaretPos != 0);
        w->lstSearch->setFocus(Qt::TabFocusReason);
        w->txtSearch->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->txtSearch->selectedText(), w->txtSearch->text());
        QCOMPARE(w->listSearch().state().CaretPos, qint16(0));
        QCOMPARE(w->listSearch().state().SearchMode, LISTSRCH1::TypingMode);
        // Chosen in the list.
        clickItem(QStringLiteral("STOS"));
        w->txtSearch->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->txtSearch->selectedText(), QStringLiteral("STOS"));
        QCOMPARE(w->listSearch().state().CaretPos, qint16(0));
        QCOMPARE(w->listSearch().state().SearchMode, LISTSRCH1::ListMode);
    }

    void theListHoldsEveryKeySorted()
    {
        QCOMPARE(w->lstSearch->listCount(), InstructionTable::KeyCount);
        QStringList items;
        for (int i = 0; i < w->lstSearch->listCount(); ++i)
            items << w->lstSearch->list(i);
        QVERIFY(std::is_sorted(items.begin(), items.end()));
        QStringList keys;
        for (const auto &key : InstructionTable::Keys)
            keys << QString::fromLatin1(key.mnemonic);
        keys.sort();
        QCOMPARE(items, keys);
        QVERIFY(items.contains(QStringLiteral("JAE")));
        QCOMPARE(w->listSearch().state().CaretPos, qint16(0));
    }

    void everyInsertKeepsTheOrderWithoutRegardToCase()
    {
        forms::ListBox list;
        for (const char *text : {"mov", "JZ", "add", "Nop", "XOR", "MOV", "cli", "Mov"})
            list.addSorted(QString::fromLatin1(text));
        QCOMPARE(list.texts(), (QStringList{"add", "cli", "JZ", "mov", "MOV", "Mov", "Nop", "XOR"}));
        // The view shows the list as it holds it; Qt's own insert and rename, which know nothing of the list's
        // order, are refused.
        QAbstractItemModel &shown = *list.model();
        QVERIFY(!shown.insertRow(0));
        QVERIFY(!shown.setData(shown.index(0, 0), QStringLiteral("ZZ")));
        QStringList rows;
        for (int row = 0; row < shown.rowCount(); ++row)
            rows << shown.index(row, 0).data().toString();
        QCOMPARE(rows, list.texts());
    }

    void pointerIsAnHourglassWhileFillingAndAnArrowAfter()
    {
        QCOMPARE(forms::Runtime::mousePointer(), forms::MousePointer::Arrow);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        type(w->txtSearch, QStringLiteral("JN"));
        QVERIFY(w->listSearch().state().CaretPos != 0);
        w->lstSearch->clear();
        QList<forms::MousePointer> during;
        connect(w->lstSearch->model(), &QAbstractItemModel::rowsInserted, this,
                [&] { during << forms::Runtime::mousePointer(); });
        w->listSearch().FillMnemonicList();
        QCOMPARE(during.size(), InstructionTable::KeyCount);
        QVERIFY(std::all_of(during.begin(), during.end(), [](auto p) { return p == forms::MousePointer::Hourglass; }));
        QCOMPARE(forms::Runtime::mousePointer(), forms::MousePointer::Arrow);
        QCOMPARE(w->listSearch().state().CaretPos, qint16(0));
    }

    void lookupShowsOnlyExactKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("key") << "PUSH"
                             << "PUSH";
        QTest::newRow("lower case") << "push"
                                    << "MOV";
        QTest::newRow("leading space") << " PUSH"
                                       << "MOV";
        QTest::newRow("trailing space") << "PUSH "
                                        << "MOV";
        QTest::newRow("prefix") << "PUS"
                                << "MOV";
        QTest::newRow("empty") << ""
                               << "";
    }

    void lookupShowsOnlyExactKeys()
    {
        QFETCH(QString, text);
        w->txtSearch->writeText(QStringLiteral("MOV"));
        verifyPanesShow(QStringLiteral("MOV"));
        w->txtSearch->writeText(text);
        QFETCH(QString, shown);
        verifyPanesShow(shown);
    }

    void keysOfOneEntryShowTheSameTexts()
    {
        const QList<QStringList> groups{{"JE", "JZ"},
                                        {"REP", "REPZ", "REPE", "REPNZ", "REPNE"},
                                        {"CLC", "STC", "CMC", "CLD", "STD", "CLI", "STI"},
                                        {"ROL", "ROR", "RCL", "RCR"}};
        for (const QStringList &group : groups) {
            w->txtSearch->writeText(group.first());
            const QString explanation = w->Text1->text();
            const QString format = w->Text2->text();
            QVERIFY(!format.isEmpty());
            for (const QString &key : group) {
                w->txtSearch->writeText(key);
                QCOMPARE(w->Text1->text(), explanation);
                QCOMPARE(w->Text2->text(), format);
            }
        }
        w->txtSearch->writeText(QStringLiteral("PUSH"));
        const QString pushExplanation = w->Text1->text();
        const QString pushFormat = w->Text2->text();
        w->txtSearch->writeText(QStringLiteral("POP"));
        QCOMPARE(w->Text2->text(), pushFormat);
        QVERIFY(w->Text1->text() != pushExplanation);
        w->txtSearch->writeText(QStringLiteral("PUSHF"));
        QCOMPARE(w->Text1->text(), QString());
        QVERIFY(w->Text2->text().startsWith(QStringLiteral(" 标志传送指令 PUSHF \r\n")));
        w->txtSearch->writeText(QStringLiteral("MOV"));
        QVERIFY(w->Text2->text().startsWith(QStringLiteral(" 数据传送指令 MOV\r\n")));
    }

    void editingThePanesLeavesTheTableAlone()
    {
        w->txtSearch->writeText(QStringLiteral("MOV"));
        w->Text1->setFocus();
        QTest::keyClicks(w->Text1, QStringLiteral("edited"));
        w->Text2->setText(QStringLiteral("edited too"));
        QVERIFY(w->Text1->text() != entryTexts(QStringLiteral("MOV")).first);
        w->txtSearch->writeText(QString());
        w->txtSearch->writeText(QStringLiteral("MOV"));
        verifyPanesShow(QStringLiteral("MOV"));
    }

    void theWindowIsCentredWithoutRounding()
    {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const int left = (screen.width() * 15 - 13110) / 2;
        const int top = (screen.height() * 15 - 8220) / 2;
        QCOMPARE(w->widthTwips(), 13110);
        QCOMPARE(w->heightTwips(), 8220);
        QCOMPARE(w->leftTwips(), left);
        QCOMPARE(w->topTwips(), top);
        if (screen == QSize(1024, 768)) {
            QCOMPARE(w->leftTwips(), 1125);
            QCOMPARE(w->topTwips(), 1650);
        } else if (screen == QSize(640, 480)) {
            QCOMPARE(w->leftTwips(), -1755);
            QCOMPARE(w->topTwips(), -510);
        }
    }

    void aCloseByTheWindowSystemUnloadsAndEndsTheProgram()
    {
        QSignalSpy ended(&forms::Runtime::instance(), &forms::Runtime::lastFormUnloaded);
        QVERIFY(w->close());
        QVERIFY(!frmListSearch::exists());
        QCOMPARE(forms::Form::loadedCount(), 0);
        QCOMPARE(ended.count(), 1);
    }

    void theLayoutIsTheDefinitions()
    {
        QCOMPARE(w->objectName(), QStringLiteral("frmListSearch"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Kestrava"));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w->palette().color(QPalette::Window), QColor(224, 220, 224));
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Velmora"));
        const QList<std::pair<const char *, QRect>> layout{{"Label1", {16, 40, 96, 20}},
                                                           {"txtSearch", {128, 40, 256, 20}},
                                                           {"lstSearch", {16, 72, 100, 457}},
                                                           {"Text2", {128, 72, 729, 113}},
                                                           {"Text1", {128, 192, 729, 337}}};
        for (const auto &[name, rect] : layout)
            QCOMPARE(w->findChild<QWidget *>(QLatin1String(name))->geometry(), rect);
        QCOMPARE(w->Text1->font().pointSizeF(), 9.0);
        QCOMPARE(w->lstSearch->font().pointSizeF(), 8.25);
    }

    void tabVisitsOnlyTheVisibleControlsInOrder()
    {
        w->Text2->setFocus(Qt::OtherFocusReason);
        QStringList order{w->focusWidget()->objectName()};
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{"Text2", "Text1", "lstSearch", "txtSearch", "gy", "Text2"}));
        QVERIFY(!w->Text2->toPlainText().contains(u'\t'));
    }

    void badInputNeitherCrashesNorCompletes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("control characters") << QStringLiteral("\x01\x02\x1b\x7f");
        QTest::newRow("NUL") << QStringLiteral("X") + QChar(0) + QStringLiteral("MOV");
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9D\x90\x80\xF0\x9F\x98\x80");
        QTest::newRow("right to left") << QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
        QTest::newRow("combining mark after M") << QString::fromUtf8("M\xCC\x81");
        QTest::newRow("combining marks alone") << QString::fromUtf8("\xCC\x81\xCC\x82");
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("X");
        QTest::newRow("zero-width characters and a BOM") << QString::fromUtf8("\xE2\x80\x8B\xEF\xBB\xBF\xE2\x80\x8D");
        // Shows as "MOV" but is no key.
        QTest::newRow("a right-to-left override") << QString::fromUtf8("\xE2\x80\xAEVOM");
        QTest::newRow("an emoji sequence") << QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB");
    }

    void badInputNeitherCrashesNorCompletes()
    {
        QFETCH(QString, input);
        searchBoxGetsFocusByTab();
        type(w->txtSearch, QStringLiteral("MOV"));
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(w->txtSearch, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->lstSearch->listIndex(), -1);
        QVERIFY(w->txtSearch->text() != QLatin1String("MOV"));
        verifyPanesShow(QStringLiteral("MOV"));
    }

    void aHugePasteIsCutAtTheBoundAndStaysAlive()
    {
        searchBoxGetsFocusByTab();
        QGuiApplication::clipboard()->setText(QString(1 << 20, u'M'));
        QTest::keyClick(w->txtSearch, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->txtSearch->text().size(), forms::TextBox::MaxLength);
        QCOMPARE(w->lstSearch->listIndex(), -1);
        // A key on the full box: the 16-bit caret position holds its highest value instead of overflowing.
        w->txtSearch->end(false);
        QTest::keyClick(w->txtSearch, 'X');
        QCOMPARE(w->listSearch().state().CaretPos, qint16(32767));
        QCOMPARE(w->txtSearch->text().size(), forms::TextBox::MaxLength);
        QTest::keyClick(w->txtSearch, Qt::Key_Backspace);
        QCOMPARE(w->txtSearch->text().size(), forms::TextBox::MaxLength - 1);
    }

    void inputMethodTextTypesWithoutCompletion()
    {
        searchBoxGetsFocusByTab();
        type(w->txtSearch, QStringLiteral("MOV"));
        QInputMethodEvent preedit(QString::fromUtf8("zhong"), {});
        QCoreApplication::sendEvent(w->txtSearch, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("中文"));
        QCoreApplication::sendEvent(w->txtSearch, &commit);
        QCOMPARE(w->txtSearch->text(), QString::fromUtf8("MOV中文"));
        QCOMPARE(w->lstSearch->listIndex(), -1);
        verifyPanesShow(QStringLiteral("MOV"));
    }
};

QTEST_MAIN(LookupTest)
#include "tst_lookup.moc"
