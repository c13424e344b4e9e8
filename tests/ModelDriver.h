// The random driver: user actions sent as real events to the lookup window and to the model, compared after each.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <random>

#include "LinkCatcher.h"
#include "LookupModel.h"

class frmListSearch;

namespace ModelDriver {

// One user action, written as a token for printing and replaying: "key:M", "Backspace", "Shift+Left",
// "paste:mo", "bigpaste:40000:M", "ime:中文", "Tab", "Shift+Tab", "list:Down", "click:37", "rclick:5",
// "mclick:5", "ctrlclick:5", "about", "close:picture", "close:credits", "close:background", "link", "aboutkey:A".
struct Action
{
    QString token;

    static Action key(QChar c) { return {QStringLiteral("key:") + c}; }
};

// The first place where window and model disagree.
struct Divergence
{
    int index = -1; // of the action after which they disagreed; -1 for the fresh window
    QString field;
    QString model;
    QString window;
};

// Makes random action sequences; what it offers depends on where the model's focus is.
class Generator
{
public:
    explicit Generator(quint64 seed) : m_random(seed) {}
    QVector<Action> sequence(int length, const QStringList &tabChain);

private:
    Action next(const LookupModel &model);
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }
    QChar letter();
    QString shortText();

    std::mt19937_64 m_random;
};

// Runs sequences against a fresh window and a fresh model.
class Runner
{
public:
    explicit Runner(LinkCatcher &links) : m_links(links) {}

    // The controls that take the focus by Tab, in the window's tab order.
    static QStringList tabChain(const frmListSearch &window);

    // Runs the actions from a fresh start; the first disagreement, if any. The model may carry a planted fault.
    std::optional<Divergence> run(const QVector<Action> &actions, bool plantFault = false);

    // The shortest sequence found that still ends in a disagreement of the same field.
    QVector<Action> shrink(QVector<Action> actions, const Divergence &divergence, bool plantFault = false);

    qint64 eventsSent() const { return m_events; }
    // How many actions of each kind were sent ("key", "Tab", "click" …).
    const QMap<QString, qint64> &sentByKind() const { return m_byKind; }

private:
    frmListSearch &freshStart();
    bool apply(const Action &action, frmListSearch &window, LookupModel &model);
    std::optional<Divergence> compare(const frmListSearch &window, const LookupModel &model, int index) const;

    LinkCatcher &m_links;
    qint64 m_events = 0;
    QMap<QString, qint64> m_byKind;
};

// The sequence as a list literal to paste into a regression table, one action a line.
QString printable(const QVector<Action> &actions);

QVector<Action> fromTokens(const QStringList &tokens);

} // namespace ModelDriver
