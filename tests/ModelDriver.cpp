// The random driver: user actions sent as real events to the lookup window and to the model, compared after each.
#include "ModelDriver.h"

#include "about/guanyu.h"
#include "frame/BForm.h"
#include "lookup/FlatButton.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include <functional>

#include "LookupFixture.h"
#include "core/table/InstructionTable.h"

namespace ModelDriver {

namespace {

constexpr auto Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The first letters of the mnemonics, and the letters that follow them most often.
constexpr auto LikelyLetters = "JJJLLMMMRRSSCCAADIINOOPPEEBGHTUVWXZ";
constexpr auto Others = "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// Full-width letters are what an input method in full-width mode commits.
const QStringList InputMethodTexts{QStringLiteral("中"),  QStringLiteral("文字"), QStringLiteral("汇编"),
                                   QStringLiteral("mov"), QStringLiteral("J"),    QStringLiteral("ｍｏｖ"),
                                   QStringLiteral("Ｊ"),  QStringLiteral("ｌｏ")};

QString kindOf(const QString &token)
{
    return token.section(u':', 0, 0);
}

QString argumentOf(const QString &token)
{
    const qsizetype colon = token.indexOf(u':');
    return colon < 0 ? QString() : token.mid(colon + 1);
}

// "bigpaste:N:X" stands for N copies of X.
QString bigPasteText(const QString &argument)
{
    const int count = argument.section(u':', 0, 0).toInt();
    const QString character = argument.section(u':', 1);
    return QString(count, character.isEmpty() ? QChar(u'M') : character.at(0));
}

// A paste's text as its token writes it: \r, \n, \0 and \\ stand for CR, LF, NUL and a backslash.
QString pastedText(const QString &argument)
{
    QString text;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] != u'\\' || i + 1 == argument.size()) {
            text += argument[i];
            continue;
        }
        const QChar escaped = argument[++i];
        text += escaped == u'r' ? QChar(u'\r') : escaped == u'n' ? QChar(u'\n') : escaped == u'0' ? QChar(0) : escaped;
    }
    return text;
}

QString shortened(const QString &value)
{
    if (value.size() <= 60)
        return u'"' + value + u'"';
    return QStringLiteral("\"%1…\" (%2 characters)").arg(value.left(40)).arg(value.size());
}

bool waitFor(const std::function<bool()> &condition)
{
    // Most window-system events arrive on the first turn; only the slow path sleeps.
    for (int i = 0; i < 20; ++i) {
        if (condition())
            return true;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return QTest::qWaitFor(condition, 2000);
}

bool aboutIsOpen()
{
    return guanyu::exists() && guanyu::instance().isVisible();
}

void applyToModel(const Action &action, LookupModel &model)
{
    using Model = LookupModel;
    using Step = std::function<void(Model &, const QString &)>;
    const auto move = [](Model::Move to, bool shift) {
        return [=](Model &m, const QString &) { m.moveCaret(to, shift); };
    };
    const auto listKey = [](Model::ListKey key) { return [=](Model &m, const QString &) { m.listKey(key); }; };
    const auto click = [](Model::Button button) {
        return [=](Model &m, const QString &row) { m.listClick(row.toInt(), button); };
    };
    static const QHash<QString, Step> steps{
        {QStringLiteral("key"), [](Model &m, const QString &a) { m.typeCharacter(a.at(0)); }},
        {QStringLiteral("Backspace"), [](Model &m, const QString &) { m.backspace(); }},
        {QStringLiteral("Delete"), [](Model &m, const QString &) { m.deleteKey(); }},
        {QStringLiteral("Clear"), [](Model &m, const QString &) { m.clearKey(); }},
        {QStringLiteral("Home"), move(Model::Move::Home, false)},
        {QStringLiteral("End"), move(Model::Move::End, false)},
        {QStringLiteral("Left"), move(Model::Move::Left, false)},
        {QStringLiteral("Right"), move(Model::Move::Right, false)},
        {QStringLiteral("Shift+Home"), move(Model::Move::Home, true)},
        {QStringLiteral("Shift+End"), move(Model::Move::End, true)},
        {QStringLiteral("Shift+Left"), move(Model::Move::Left, true)},
        {QStringLiteral("Shift+Right"), move(Model::Move::Right, true)},
        {QStringLiteral("Escape"), [](Model &m, const QString &) { m.keyWithCharacterOnly(); }},
        {QStringLiteral("Return"), [](Model &m, const QString &) { m.keyWithCharacterOnly(); }},
        {QStringLiteral("Ctrl+X"), [](Model &m, const QString &) { m.cut(false); }},
        {QStringLiteral("Shift+Delete"), [](Model &m, const QString &) { m.cut(true); }},
        {QStringLiteral("Ctrl+C"), [](Model &m, const QString &) { m.copy(); }},
        {QStringLiteral("boxclick"), [](Model &m, const QString &a) { m.clickSearchBox(a == u"end"); }},
        {QStringLiteral("paste"), [](Model &m, const QString &a) { m.paste(pastedText(a)); }},
        {QStringLiteral("bigpaste"), [](Model &m, const QString &a) { m.paste(bigPasteText(a)); }},
        {QStringLiteral("ime"), [](Model &m, const QString &a) { m.commitInputMethod(a); }},
        {QStringLiteral("imepre"), [](Model &m, const QString &a) { m.composeAndCommit(a); }},
        {QStringLiteral("Tab"), [](Model &m, const QString &) { m.tab(false); }},
        {QStringLiteral("Shift+Tab"), [](Model &m, const QString &) { m.tab(true); }},
        {QStringLiteral("list:Up"), listKey(Model::ListKey::Up)},
        {QStringLiteral("list:Down"), listKey(Model::ListKey::Down)},
        {QStringLiteral("list:Left"), listKey(Model::ListKey::Left)},
        {QStringLiteral("list:Right"), listKey(Model::ListKey::Right)},
        {QStringLiteral("list:Home"), listKey(Model::ListKey::Home)},
        {QStringLiteral("list:End"), listKey(Model::ListKey::End)},
        {QStringLiteral("listkey"), [](Model &m, const QString &a) { m.listCharacter(a.at(0)); }},
        {QStringLiteral("click"), click(Model::Button::Left)},
        {QStringLiteral("ctrlclick"), click(Model::Button::Left)},
        {QStringLiteral("rclick"), click(Model::Button::Right)},
        {QStringLiteral("mclick"), click(Model::Button::Middle)},
        {QStringLiteral("min"), [](Model &m, const QString &) { m.minimize(); }},
        {QStringLiteral("dblbar"), [](Model &m, const QString &) { m.minimize(); }},
        {QStringLiteral("barclick"), [](Model &, const QString &) {}},
        {QStringLiteral("restore"), [](Model &m, const QString &) { m.restore(); }},
        {QStringLiteral("about"), [](Model &m, const QString &) { m.openAbout(); }},
        {QStringLiteral("gykey"), [](Model &m, const QString &) { m.pressAboutButtonKey(); }},
        {QStringLiteral("close"), [](Model &m, const QString &) { m.closeAbout(); }},
        {QStringLiteral("link"), [](Model &m, const QString &) { m.clickLink(); }},
        // Keys and right clicks on the About window change nothing.
        {QStringLiteral("aboutkey"), [](Model &, const QString &) {}},
        {QStringLiteral("aboutrclick"), [](Model &, const QString &) {}},
    };
    const QString kind = kindOf(action.token);
    const auto step = steps.constFind(kind == u"list" ? action.token : kind);
    if (step == steps.constEnd())
        qFatal("unknown action %s", qPrintable(action.token));
    (*step)(model, argumentOf(action.token));
}

} // namespace

// ---- Generator ----

QChar Generator::letter()
{
    const char c = below(3) == 0 ? Letters[below(26)] : LikelyLetters[below(int(strlen(LikelyLetters)))];
    return below(4) == 0 ? QChar(c).toLower() : QChar(c);
}

QString Generator::shortText()
{
    switch (below(6)) {
    case 0: {
        // A mnemonic, in any case.
        QString key = QString::fromLatin1(InstructionTable::Keys[below(InstructionTable::KeyCount)].mnemonic);
        return below(2) ? key : key.toLower();
    }
    case 1:
        return QString(QChar(Others[below(int(strlen(Others)))]));
    case 2:
        return InputMethodTexts[below(int(InputMethodTexts.size()))];
    case 3: {
        // Nothing, or a line break or NUL somewhere (escaped in the token, see pastedText()).
        static const char *const oddTexts[] = {"", "MOV\\r\\n", "J\\nXCHG", "\\r\\nLOOP", "IN\\0T"};
        return QLatin1String(oddTexts[below(5)]);
    }
    default: {
        QString text;
        const int length = 1 + below(4);
        for (int i = 0; i < length; ++i)
            text += letter();
        return text;
    }
    }
}

Action Generator::next(const LookupModel &model)
{
    const auto token = [](const QString &text) { return Action{text}; };
    if (model.aboutOpen) {
        const int roll = below(20);
        if (roll < 12) {
            static const char *const targets[] = {"picture", "credits", "background"};
            return token(QStringLiteral("close:") + QLatin1String(targets[below(3)]));
        }
        if (roll < 16)
            return token(QStringLiteral("link"));
        if (roll < 18)
            return token(QStringLiteral("aboutrclick"));
        return token(QStringLiteral("aboutkey:") + letter());
    }
    if (model.lookupVisible && model.minimized)
        return token(QStringLiteral("restore"));
    const int roll = below(100);
    if (model.searchBoxHasFocus()) {
        if (roll < 40)
            return Action::key(letter());
        if (roll < 44)
            return Action::key(QChar(Others[below(int(strlen(Others)))]));
        if (roll < 53)
            return token(QStringLiteral("Backspace"));
        if (roll < 57)
            return token(QStringLiteral("Delete"));
        if (roll < 59)
            return token(QStringLiteral("Clear"));
        if (roll < 70) {
            static const char *const moves[] = {"Home", "End", "Left", "Right"};
            return token(QLatin1String(below(2) ? "Shift+" : "") + QLatin1String(moves[below(4)]));
        }
        if (roll < 75) {
            if (below(40) == 0)
                return token(QStringLiteral("bigpaste:%1:%2").arg(30000 + below(10000)).arg(letter()));
            return token(QStringLiteral("paste:") + shortText());
        }
        if (roll < 78) {
            const QString text = InputMethodTexts[below(int(InputMethodTexts.size()))];
            return token((below(3) ? QStringLiteral("ime:") : QStringLiteral("imepre:")) + text);
        }
        if (roll < 82) {
            static const char *const keys[] = {"Escape", "Return", "Ctrl+X", "Ctrl+C", "Shift+Delete"};
            return token(QLatin1String(keys[below(5)]));
        }
    } else if (model.listHasFocus()) {
        if (roll < 40) {
            static const char *const keys[] = {"Up", "Down", "Down", "Left", "Right", "Home", "End"};
            return token(QStringLiteral("list:") + QLatin1String(keys[below(7)]));
        }
        if (roll < 50)
            return token(QStringLiteral("listkey:") + (below(8) ? letter() : QChar(u' ')));
    } else if (model.usable() && model.focus == u"gy" && roll < 20) {
        return token(QStringLiteral("gykey"));
    }
    if (roll < 84)
        return token(QLatin1String(below(3) ? "Tab" : "Shift+Tab"));
    if (roll < 86)
        return token(QLatin1String(below(2) ? "boxclick:start" : "boxclick:end"));
    if (roll < 88) {
        static const char *const bar[] = {"min", "dblbar", "barclick:left", "barclick:right", "barclick:middle"};
        return token(QLatin1String(bar[below(5)]));
    }
    if (roll < 97) {
        static const char *const clicks[] = {"click", "click", "click", "click", "ctrlclick", "rclick", "mclick"};
        return token(
            QStringLiteral("%1:%2").arg(QLatin1String(clicks[below(7)])).arg(below(InstructionTable::KeyCount)));
    }
    if (roll < 99)
        return token(QLatin1String(below(2) ? "Tab" : "Shift+Tab"));
    return token(QStringLiteral("about"));
}

QVector<Action> Generator::sequence(int length, const QStringList &tabChain)
{
    LookupModel model(tabChain);
    QVector<Action> actions;
    actions.reserve(length);
    for (int i = 0; i < length; ++i) {
        actions << next(model);
        applyToModel(actions.back(), model);
    }
    return actions;
}

// ---- Runner ----

QStringList Runner::tabChain(const frmListSearch &window)
{
    // The tab order of the window's definition; controls that cannot take the focus are passed over.
    QStringList chain;
    for (const char *name : {"BForm1", "Text2", "Text1", "lstSearch", "txtSearch", "gy"}) {
        const QWidget *control = window.findChild<QWidget *>(QLatin1String(name));
        if (control && (control->focusPolicy() & Qt::TabFocus))
            chain << QLatin1String(name);
    }
    return chain;
}

frmListSearch &Runner::freshStart()
{
    if (guanyu::exists())
        guanyu::instance().unload();
    m_links.opened.clear();
    return LookupFixture::freshWindow();
}

bool Runner::apply(const Action &action, frmListSearch &window, LookupModel &model)
{
    const QString kind = kindOf(action.token);
    const QString argument = argumentOf(action.token);
    forms::TextBox *box = window.txtSearch;
    forms::ListBox *list = window.lstSearch;

    static const QHash<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> searchKeys{
        {QStringLiteral("Backspace"), {Qt::Key_Backspace, {}}},
        {QStringLiteral("Delete"), {Qt::Key_Delete, {}}},
        {QStringLiteral("Clear"), {Qt::Key_Clear, {}}},
        {QStringLiteral("Home"), {Qt::Key_Home, {}}},
        {QStringLiteral("End"), {Qt::Key_End, {}}},
        {QStringLiteral("Left"), {Qt::Key_Left, {}}},
        {QStringLiteral("Right"), {Qt::Key_Right, {}}},
        {QStringLiteral("Shift+Home"), {Qt::Key_Home, Qt::ShiftModifier}},
        {QStringLiteral("Shift+End"), {Qt::Key_End, Qt::ShiftModifier}},
        {QStringLiteral("Shift+Left"), {Qt::Key_Left, Qt::ShiftModifier}},
        {QStringLiteral("Shift+Right"), {Qt::Key_Right, Qt::ShiftModifier}},
        {QStringLiteral("Escape"), {Qt::Key_Escape, {}}},
        {QStringLiteral("Return"), {Qt::Key_Return, {}}},
        {QStringLiteral("Ctrl+X"), {Qt::Key_X, Qt::ControlModifier}},
        {QStringLiteral("Ctrl+C"), {Qt::Key_C, Qt::ControlModifier}},
        {QStringLiteral("Shift+Delete"), {Qt::Key_Delete, Qt::ShiftModifier}},
    };
    static const QHash<QString, Qt::Key> listKeys{
        {QStringLiteral("Up"), Qt::Key_Up},     {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Left"), Qt::Key_Left}, {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Home"), Qt::Key_Home}, {QStringLiteral("End"), Qt::Key_End}};

    // A user clicks on what the window shows: let it lay out and repaint first, as the event loop would
    // between two actions. (A line edit, for one, scrolls its text only when it paints.)
    if (kind.endsWith(u"click") || kind == u"about" || kind == u"close" || kind == u"link" || kind == u"min" ||
        kind == u"dblbar")
        QCoreApplication::processEvents();
    bool sent = true;
    if (kind == u"key" || searchKeys.contains(kind) || kind == u"paste" || kind == u"bigpaste" || kind == u"ime" ||
        kind == u"imepre") {
        if (!model.searchBoxHasFocus()) {
            sent = false;
        } else if (kind == u"key") {
            QTest::keyClick(box, argument.at(0).toLatin1());
        } else if (kind == u"paste" || kind == u"bigpaste") {
            QGuiApplication::clipboard()->setText(kind == u"paste" ? pastedText(argument) : bigPasteText(argument));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else if (kind == u"ime" || kind == u"imepre") {
            if (kind == u"imepre") {
                // The input method shows what is being composed before it commits.
                QInputMethodEvent preedit(QStringLiteral("zhong"), {});
                QCoreApplication::sendEvent(box, &preedit);
            }
            QInputMethodEvent commit;
            commit.setCommitString(argument);
            QCoreApplication::sendEvent(box, &commit);
        } else {
            const auto [key, modifiers] = searchKeys.value(kind);
            QTest::keyClick(box, key, modifiers);
        }
    } else if (kind == u"Tab" || kind == u"Shift+Tab") {
        QWidget *focus = QApplication::focusWidget();
        if (!model.usable() || !focus)
            sent = false;
        else if (kind == u"Tab")
            QTest::keyClick(focus, Qt::Key_Tab);
        else
            QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (kind == u"list" || kind == u"listkey") {
        if (!model.listHasFocus())
            sent = false;
        else if (kind == u"list")
            QTest::keyClick(list, listKeys.value(argument));
        else
            QTest::keyClick(list, argument.at(0).toLatin1());
    } else if (kind == u"boxclick") {
        // Only where the text fits the box, so that the start and the end of the box are those of the text.
        const int room = box->width() - 12;
        if (!model.usable() || box->fontMetrics().horizontalAdvance(model.text) > room) {
            sent = false;
        } else {
            const QPoint point(argument == u"end" ? box->width() - 4 : 1, box->height() / 2);
            QTest::mouseClick(box, Qt::LeftButton, {}, point);
        }
    } else if (kind == u"min" || kind == u"dblbar" || kind == u"barclick") {
        QWindow *handle = window.windowHandle();
        // The middle of the bar: its own surface, far from the buttons.
        const QPoint onBar = window.BForm1->geometry().center();
        if (!model.usable()) {
            sent = false;
        } else if (kind == u"min") {
            const QWidget *Pmin = window.BForm1->findChild<QWidget *>(QStringLiteral("Pmin"));
            QTest::mouseClick(handle, Qt::LeftButton, {}, Pmin->mapTo(&window, Pmin->rect().center()));
        } else if (kind == u"dblbar") {
            QTest::mouseDClick(handle, Qt::LeftButton, {}, onBar);
        } else {
            const Qt::MouseButton button = argument == u"left"    ? Qt::LeftButton
                                           : argument == u"right" ? Qt::RightButton
                                                                  : Qt::MiddleButton;
            QTest::mouseClick(handle, button, {}, onBar);
        }
    } else if (kind == u"restore") {
        // What the taskbar does: the window comes back and is activated.
        if (!model.lookupVisible || !model.minimized) {
            sent = false;
        } else {
            window.setFormWindowState(0);
            window.activateWindow();
            waitFor([&window] { return QApplication::activeWindow() == &window && window.formWindowState() == 0; });
        }
    } else if (kind == u"click" || kind == u"ctrlclick" || kind == u"rclick" || kind == u"mclick") {
        if (!model.usable()) {
            sent = false;
        } else {
            const QPoint centre = LookupFixture::itemRect(list, argument.toInt()).center();
            const Qt::MouseButton button = kind == u"rclick"   ? Qt::RightButton
                                           : kind == u"mclick" ? Qt::MiddleButton
                                                               : Qt::LeftButton;
            const Qt::KeyboardModifiers modifiers = kind == u"ctrlclick" ? Qt::ControlModifier : Qt::NoModifier;
            QTest::mouseClick(list->viewport(), button, modifiers, centre);
        }
    } else if (kind == u"about" || kind == u"gykey") {
        if (!model.usable() || (kind == u"gykey" && model.focus != u"gy")) {
            sent = false;
        } else {
            if (kind == u"about")
                QTest::mouseClick(window.gy, Qt::LeftButton);
            else
                QTest::keyClick(window.gy, Qt::Key_Space);
            waitFor([] { return aboutIsOpen(); });
        }
    } else if (kind == u"close" || kind == u"link" || kind == u"aboutkey" || kind == u"aboutrclick") {
        if (!model.aboutOpen) {
            sent = false;
        } else {
            guanyu &about = guanyu::instance();
            if (kind == u"link") {
                QTest::mouseClick(about.web, Qt::LeftButton);
            } else if (kind == u"aboutkey") {
                QTest::keyClick(&about, argument.at(0).toLatin1());
            } else if (kind == u"aboutrclick") {
                QTest::mouseClick(about.Image1, Qt::RightButton);
            } else {
                if (argument == u"picture")
                    QTest::mouseClick(about.Image1, Qt::LeftButton);
                else if (argument == u"credits")
                    QTest::mouseClick(about.Label1, Qt::LeftButton);
                else // below the credits, beside the link
                    QTest::mouseClick(&about, Qt::LeftButton, {},
                                      QPoint(about.Label1->geometry().left() + 4, about.web->geometry().center().y()));
                waitFor([&window] {
                    return !guanyu::exists() && window.isVisible() && QApplication::activeWindow() == &window;
                });
            }
        }
    } else {
        qFatal("unknown action %s", qPrintable(action.token));
    }
    if (!sent)
        return false;
    applyToModel(action, model);
    ++m_events;
    ++m_byKind[kind];
    return true;
}

std::optional<Divergence> Runner::compare(const frmListSearch &window, const LookupModel &model, int index) const
{
    const auto fieldText = [&](int field) {
        return model.shownEntry ? LookupFixture::descriptionField(field) : QString();
    };
    const QWidget *focus = window.focusWidget();
    const QWidget *keyboardFocus = QApplication::focusWidget();
    const QString modelFocus = model.focus;
    const std::tuple<const char *, QString, QString> fields[] = {
        {"SearchMode", QString::number(model.SearchMode), QString::number(window.listSearch().state().SearchMode)},
        {"CaretPos", QString::number(model.CaretPos), QString::number(window.listSearch().state().CaretPos)},
        {"InCompletion", QString::number(model.InCompletion),
         QString::number(window.listSearch().state().InCompletion)},
        {"CompletionAllowed", QString::number(model.CompletionAllowed),
         QString::number(window.listSearch().state().CompletionAllowed)},
        {"txtSearch.Text", shortened(model.text), shortened(window.txtSearch->text())},
        {"txtSearch.SelStart", QString::number(model.selStart()), QString::number(window.txtSearch->selStart())},
        {"txtSearch.SelLength", QString::number(model.selLength()), QString::number(window.txtSearch->selLength())},
        {"txtSearch caret", QString::number(model.cursor), QString::number(window.txtSearch->cursorPosition())},
        {"lstSearch.ListCount", QString::number(model.items.size()), QString::number(window.lstSearch->listCount())},
        {"lstSearch.ListIndex", QString::number(model.listIndex), QString::number(window.lstSearch->listIndex())},
        {"lstSearch caret item", QString::number(model.listCaret),
         QString::number(window.lstSearch->currentIndex().row())},
        {"Text2 entry", QString::number(model.shownEntry),
         window.Text2->text() == fieldText(InstructionTable::formatField(model.shownEntry))
             ? QString::number(model.shownEntry)
             : shortened(window.Text2->text())},
        {"Text1 entry", QString::number(model.shownEntry),
         window.Text1->text() == fieldText(InstructionTable::explanationField(model.shownEntry))
             ? QString::number(model.shownEntry)
             : shortened(window.Text1->text())},
        {"focus control", modelFocus, focus ? focus->objectName() : QString()},
        {"lookup window shown", QString::number(model.lookupVisible), QString::number(window.isVisible())},
        {"lookup window minimized", QString::number(model.minimized), QString::number(window.formWindowState())},
        {"keyboard focus", model.usable() ? modelFocus : QString(),
         model.usable() && keyboardFocus ? keyboardFocus->objectName() : QString()},
        {"About window open", QString::number(model.aboutOpen), QString::number(aboutIsOpen())},
        {"web address openings", QString::number(model.linkOpens), QString::number(m_links.opened.size())},
    };
    for (const auto &[name, expected, actual] : fields) {
        if (expected != actual)
            return Divergence{index, QLatin1String(name), expected, actual};
    }
    return std::nullopt;
}

std::optional<Divergence> Runner::run(const QVector<Action> &actions, bool plantFault)
{
    frmListSearch &window = freshStart();
    LookupModel model(tabChain(window));
    model.plantedFault = plantFault;
    if (auto divergence = compare(window, model, -1))
        return divergence;
    for (int i = 0; i < actions.size(); ++i) {
        if (!apply(actions[i], window, model))
            continue;
        if (auto divergence = compare(window, model, i))
            return divergence;
    }
    return std::nullopt;
}

QVector<Action> Runner::shrink(QVector<Action> actions, const Divergence &divergence, bool plantFault)
{
    actions.resize(divergence.index + 1);
    const auto stillFails = [&](QVector<Action> &candidate) {
        const std::optional<Divergence> found = run(candidate, plantFault);
        if (!found || found->field != divergence.field)
            return false;
        candidate.resize(found->index + 1);
        return true;
    };
    // Leave out ever smaller runs of actions while the disagreement stays.
    for (qsizetype chunk = qMax<qsizetype>(1, actions.size() / 2); chunk >= 1; chunk /= 2) {
        for (qsizetype start = 0; start < actions.size();) {
            QVector<Action> candidate = actions;
            candidate.remove(start, qMin(chunk, actions.size() - start));
            if (stillFails(candidate))
                actions = candidate;
            else
                start += chunk;
        }
    }
    // Then shorten what is pasted or committed.
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QString kind = kindOf(actions[i].token);
        if (kind == u"bigpaste") {
            QVector<Action> candidate = actions;
            candidate[i].token = QStringLiteral("bigpaste:%1:%2")
                                     .arg(forms::TextBox::MaxLength + 1)
                                     .arg(argumentOf(actions[i].token).section(u':', 1));
            if (candidate[i].token != actions[i].token && stillFails(candidate))
                actions = candidate;
        } else if (kind == u"paste" || kind == u"ime") {
            for (qsizetype length = argumentOf(actions[i].token).size() - 1; length >= 1; --length) {
                QVector<Action> candidate = actions;
                candidate[i].token = kind + u':' + argumentOf(actions[i].token).left(length);
                if (!stillFails(candidate))
                    break;
                actions = candidate;
            }
        }
    }
    return actions;
}

QString printable(const QVector<Action> &actions)
{
    QStringList lines;
    for (const Action &action : actions) {
        QString token = action.token;
        token.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
        lines << u'"' + token + u'"';
    }
    return u'{' + lines.join(QLatin1String(",\n ")) + u'}';
}

QVector<Action> fromTokens(const QStringList &tokens)
{
    QVector<Action> actions;
    for (const QString &token : tokens)
        actions << Action{token};
    return actions;
}

} // namespace ModelDriver
