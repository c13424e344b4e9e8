// Matching typed text against the sorted list of mnemonics: the list's order and the type-ahead's search.
#include "core/table/ListMatch.h"

#include <algorithm>

#include "core/table/InstructionTable.h"

namespace ListMatch {

int compareText(QStringView a, QStringView b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareTextAnyWidth(QStringView a, QStringView b)
{
    if (std::none_of(a.begin(), a.end(), InstructionTable::isWide) &&
        std::none_of(b.begin(), b.end(), InstructionTable::isWide))
        return compareText(a, b);
    return compareText(InstructionTable::narrowed(a), InstructionTable::narrowed(b));
}

int FindListMatch(QStringView s, const QStringList &items, int selected)
{
    const qsizetype len = s.size();
    const int count = int(items.size());
    const auto compare = [&](int k) { return compareTextAnyWidth(s, QStringView(items[k]).left(len)); };
    if (count == 0)
        return -1;
    const int start = selected >= 0 && selected < count ? selected : 0;
    int c = compare(start);
    if (c == 0)
        return start;
    int k = c == -1 ? 0 : start + 1;
    while (k <= count - 1) {
        c = compare(k);
        if (c == 0)
            return k;
        if (c == -1)
            return -1;
        ++k;
    }
    return -1;
}

QStringList sortedMnemonics()
{
    QStringList keys;
    for (const InstructionTable::Key &key : InstructionTable::Keys)
        keys.append(QLatin1String(key.mnemonic));
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString &a, const QString &b) { return compareText(a, b) < 0; });
    return keys;
}

bool isWindowWord(QStringView word)
{
    if (word.isEmpty() || word.size() > MaxWordLength)
        return false;
    return std::all_of(word.begin(), word.end(), [](QChar c) {
        const char16_t code = c.unicode();
        return (code > 0x20 && code < 0x7F) || InstructionTable::isWide(c);
    });
}

} // namespace ListMatch
