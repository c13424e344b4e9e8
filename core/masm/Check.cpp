// What the processor in force cannot execute as a MASM source writes it: the lines kept, and their findings.
#include "core/masm/Check.h"

namespace Masm {

struct Checker::State
{
    std::vector<QString> lines;
    std::vector<Diagnostic> diagnostics;
};

Checker::Checker() : d(std::make_unique<State>()) {}

Checker::~Checker() = default;

void Checker::replaceLines(qsizetype first, qsizetype removed, const QList<QStringView> &inserted)
{
    const auto begin = d->lines.begin() + first;
    d->lines.erase(begin, begin + removed);
    std::vector<QString> added;
    added.reserve(inserted.size());
    for (const QStringView line : inserted)
        added.push_back(line.toString());
    d->lines.insert(d->lines.begin() + first, added.begin(), added.end());
}

qsizetype Checker::lineCount() const
{
    return static_cast<qsizetype>(d->lines.size());
}

const std::vector<Diagnostic> &Checker::diagnostics()
{
    return d->diagnostics;
}

std::optional<OperandPlace> operandAt(QStringView, qsizetype)
{
    return std::nullopt;
}

} // namespace Masm
