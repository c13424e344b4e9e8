// What the processor in force cannot execute as a MASM source writes it: the lines kept, and their findings.
#include "core/masm/Check.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

#include "core/masm/Line.h"
#include "core/masm/Operand.h"
#include "core/masm/Rules.h"
#include "core/table/InstructionTable.h"

namespace Masm {

namespace {

// Where a line stands: in ordinary code, or in a stretch the model leaves alone.
enum class Block : quint8 {
    None,
    Comment,   // COMMENT * … *
    Macro,     // a macro's body, or a REPT/IRP/IRPC/FOR/FORC/WHILE block: its lines are not assembled here as written
    Condition, // IF … ENDIF: assembled or not, the model does not decide
    Struct,    // a structure's fields
    AfterEnd,  // after END, which ends the source
};

// What is in force at a line's start, carried from line to line.
struct Context
{
    Processor processor;
    quint8 radix = 10;
    Block block = Block::None;
    quint16 depth = 0;
    char16_t delimiter = 0;

    bool operator==(const Context &o) const
    {
        return processor.cpu == o.processor.cpu && processor.privileged == o.processor.privileged &&
               processor.known == o.processor.known && radix == o.radix && block == o.block && depth == o.depth &&
               delimiter == o.delimiter;
    }
};

// What a line's head word does to the context, read once when the line is parsed.
enum class Effect : quint8 {
    None,
    CommentOpen,
    MacroOpen, // name MACRO, REPT, IRP, IRPC, FOR, FORC, WHILE, REPEAT
    MacroEnd,  // ENDM
    IfOpen,
    IfEnd,
    StructOpen,
    StructEnd, // name ENDS inside a structure
    Processor,
    Radix,
    Include,
    End,
};

// A name a line defines, as the line says it.
struct Definition
{
    enum class Kind : quint8 { Code, Variable, Segment, Equate, Macro, Other };
    QString name;
    Kind kind = Kind::Other;
    int size = 0;
    bool far = false;
    // Equate: the tokens of its value.
    int first = 0;
    int last = 0;
};

struct LineState
{
    Statement statement;
    Effect effect = Effect::None;
    Cpu cpu = Cpu::I8086;
    bool privileged = false;
    quint8 radix = 10;
    char16_t delimiter = 0;
    bool commentClosesHere = false;
    // Which ASCII characters the whole line holds, comment included: a COMMENT block ends at its delimiter.
    std::array<quint64, 2> characters{};
    bool otherCharacters = false;
    std::vector<Definition> definitions;
    // Set by the document.
    qsizetype index = 0;
    Context before;
    bool registered = false;
    bool uncertain = false;
    std::vector<Diagnostic> found;
    std::optional<Diagnostic> jump;
    std::optional<qint64> bytes;
    QString target;

    bool holds(char16_t c) const
    {
        if (c >= 128)
            return otherCharacters;
        return (characters[c / 64] >> (c % 64)) & 1;
    }
};

bool startsWithAny(QStringView word, std::initializer_list<const char16_t *> heads)
{
    for (const char16_t *h : heads)
        if (word == QStringView(h))
            return true;
    return false;
}

bool isIf(QStringView w)
{
    return w.startsWith(u"IF") && startsWithAny(w, {u"IF", u"IFE", u"IFDEF", u"IFNDEF", u"IFB", u"IFNB", u"IFIDN",
                                                    u"IFIDNI", u"IFDIF", u"IFDIFI", u"IF1", u"IF2"});
}

std::unique_ptr<LineState> parse(QStringView line)
{
    auto state = std::make_unique<LineState>();
    for (const QChar c : line) {
        const char16_t u = InstructionTable::narrowed(c).toUpper().unicode();
        if (u < 128)
            state->characters[u / 64] |= quint64(1) << (u % 64);
        else
            state->otherCharacters = true;
    }
    Statement &s = state->statement;
    s = parseLine(line);
    if (s.kind == LineKind::Empty)
        return state;
    const QStringView head = s.headText();
    const int count = int(s.tokens.size());

    if (head == u"COMMENT" && s.name < 0) {
        state->effect = Effect::CommentOpen;
        // The delimiter is the first character after COMMENT; the block ends on the line that holds it again.
        qsizetype at = s.tokens[std::size_t(s.head)].end;
        while (at < line.size() && line[at].isSpace())
            ++at;
        if (at < line.size()) {
            state->delimiter = InstructionTable::narrowed(line[at]).toUpper().unicode();
            state->commentClosesHere = line.indexOf(line[at], at + 1) >= 0;
        }
        return state;
    }
    if (head == u"MACRO" || startsWithAny(head, {u"REPT", u"REPEAT", u"IRP", u"IRPC", u"FOR", u"FORC", u"WHILE"}))
        state->effect = Effect::MacroOpen;
    else if (head == u"ENDM")
        state->effect = Effect::MacroEnd;
    else if (isIf(head))
        state->effect = Effect::IfOpen;
    else if (head == u"ENDIF")
        state->effect = Effect::IfEnd;
    else if (startsWithAny(head, {u"STRUC", u"STRUCT", u"UNION"}))
        state->effect = Effect::StructOpen;
    else if (head == u"ENDS")
        state->effect = Effect::StructEnd;
    else if (head == u"INCLUDE")
        state->effect = Effect::Include;
    else if (head == u"END" && s.name < 0)
        state->effect = Effect::End;
    else if (head == u".RADIX") {
        state->effect = Effect::Radix;
        const std::optional<qint64> r =
            count == s.head + 2 ? parseNumber(s.text(s.head + 1), 10) : std::optional<qint64>();
        state->radix = r && *r >= 2 && *r <= 16 ? quint8(*r) : 0;
    } else if (head.startsWith(u'.')) {
        static const std::array<std::pair<const char16_t *, Cpu>, 7> Processors = {{{u".8086", Cpu::I8086},
                                                                                    {u".186", Cpu::I186},
                                                                                    {u".286", Cpu::I286},
                                                                                    {u".386", Cpu::I386},
                                                                                    {u".486", Cpu::I486},
                                                                                    {u".586", Cpu::I586},
                                                                                    {u".686", Cpu::I686}}};
        for (const auto &[word, cpu] : Processors) {
            const QStringView w(word);
            if (head == w ||
                (head.size() == w.size() + 1 && head.startsWith(w) && (head.back() == u'P' || head.back() == u'C'))) {
                state->effect = Effect::Processor;
                state->cpu = cpu;
                state->privileged = head.back() == u'P';
            }
        }
    }

    // The names the line defines.
    auto add = [&](QStringView name, Definition::Kind kind, int size = 0, bool far = false, int first = 0,
                   int last = 0) {
        state->definitions.push_back({name.toString(), kind, size, far, first, last});
    };
    if (s.name >= 0) {
        const QStringView name = s.nameText();
        if (s.nameHasColon) {
            add(name, Definition::Kind::Code);
        } else if (const int size = elementSize(head); size && head.startsWith(u'D')) {
            add(name, Definition::Kind::Variable, size);
        } else if (head == u"LABEL") {
            const QStringView type = count > s.head + 1 ? s.text(s.head + 1) : QStringView();
            if (type == u"NEAR" || type == u"FAR" || type == u"PROC")
                add(name, Definition::Kind::Code, 0, type == u"FAR");
            else if (typeSize(type) && count == s.head + 2)
                add(name, Definition::Kind::Variable, typeSize(type));
            else
                add(name, Definition::Kind::Other);
        } else if (head == u"PROC") {
            const bool far = count > s.head + 1 && s.text(s.head + 1) == u"FAR";
            add(name, Definition::Kind::Code, 0, far);
        } else if (head == u"SEGMENT" || head == u"GROUP") {
            add(name, Definition::Kind::Segment);
        } else if (head == u"EQU" || head == u"=") {
            add(name, Definition::Kind::Equate, 0, false, s.head + 1, count);
        } else if (head == u"MACRO") {
            add(name, Definition::Kind::Macro);
        } else if (head != u"ENDP" && head != u"ENDS") {
            add(name, Definition::Kind::Other);
        }
    }
    if ((head == u"EXTRN" || head == u"EXTERN") && s.name < 0) {
        for (const Statement::Range &r : s.operands) {
            // name:type
            if (r.last - r.first == 3 && s.tokens[std::size_t(r.first + 1)].kind == TokenKind::Colon) {
                const QStringView type = s.text(r.first + 2);
                if (typeSize(type))
                    add(s.text(r.first), Definition::Kind::Variable, typeSize(type));
                else if (type == u"NEAR" || type == u"FAR" || type == u"PROC")
                    add(s.text(r.first), Definition::Kind::Code, 0, type == u"FAR");
                else
                    add(s.text(r.first), Definition::Kind::Other);
            } else if (r.last > r.first) {
                add(s.text(r.first), Definition::Kind::Other);
            }
        }
    }
    return state;
}

// The context after the line, from the context before it.
Context next(Context c, const LineState &line)
{
    switch (c.block) {
    case Block::AfterEnd:
        return c;
    case Block::Comment:
        if (line.holds(c.delimiter)) {
            c.block = Block::None;
            c.delimiter = 0;
        }
        return c;
    case Block::Macro:
        if (line.effect == Effect::MacroOpen)
            ++c.depth;
        else if (line.effect == Effect::MacroEnd && --c.depth == 0)
            c.block = Block::None;
        return c;
    case Block::Condition:
        if (line.effect == Effect::IfOpen)
            ++c.depth;
        else if (line.effect == Effect::IfEnd && --c.depth == 0)
            c.block = Block::None;
        // Assembled or not: the processor or radix after the block is not known.
        else if (line.effect == Effect::Processor || line.effect == Effect::Include)
            c.processor.known = false;
        else if (line.effect == Effect::Radix)
            c.radix = 0;
        return c;
    case Block::Struct:
        if (line.effect == Effect::StructOpen)
            ++c.depth;
        else if (line.effect == Effect::StructEnd && --c.depth == 0)
            c.block = Block::None;
        return c;
    case Block::None:
        break;
    }
    switch (line.effect) {
    case Effect::CommentOpen:
        if (!line.commentClosesHere && line.delimiter) {
            c.block = Block::Comment;
            c.delimiter = line.delimiter;
        }
        break;
    case Effect::MacroOpen:
        c.block = Block::Macro;
        c.depth = 1;
        break;
    case Effect::IfOpen:
        c.block = Block::Condition;
        c.depth = 1;
        break;
    case Effect::StructOpen:
        c.block = Block::Struct;
        c.depth = 1;
        break;
    case Effect::Processor:
        c.processor.cpu = line.cpu;
        c.processor.privileged = line.privileged;
        break;
    case Effect::Radix:
        c.radix = line.radix;
        break;
    case Effect::Include:
        // An included file may change the processor.
        c.processor.known = false;
        break;
    case Effect::End:
        c.block = Block::AfterEnd;
        break;
    default:
        break;
    }
    return c;
}

// Directives that assemble to nothing and stay in the segment.
bool emitsNothing(QStringView head)
{
    return startsWithAny(head, {u"EQU",     u"=",     u"ASSUME", u"PUBLIC", u"EXTRN", u"EXTERN", u"EXTERNDEF", u"PROC",
                                u"ENDP",    u"LABEL", u"TITLE",  u"SUBTTL", u"PAGE",  u"NAME",   u".8086",     u".186",
                                u".286",    u".286P", u".286C",  u".8087",  u".287",  u".387",   u"%OUT",      u"ECHO",
                                u"COMMENT", u"ENDM",  u"MACRO",  u"PURGE",  u"LOCAL"});
}

// What the line's definitions say to the rest of the program: a label's instruction is not part of it, a variable's
// initializers and an equate's value are.
QString signature(const LineState &line)
{
    QString text;
    if (!line.registered)
        return text;
    for (const Definition &d : line.definitions) {
        text += d.name + u'\x1f' + QString::number(int(d.kind)) + u'\x1f' + QString::number(d.size) +
                (d.far ? u'F' : u'N') + QString::number(int(line.uncertain));
        if (d.kind == Definition::Kind::Variable || d.kind == Definition::Kind::Equate)
            text += QStringView(line.statement.code);
        text += u'\x1e';
    }
    return text;
}

} // namespace

struct Checker::State : public Names
{
    std::vector<std::unique_ptr<LineState>> lines;
    QHash<QString, QVarLengthArray<LineState *, 1>> names;
    std::vector<LineState *> jumps;
    std::vector<Diagnostic> out;
    mutable int depth = 0;

    std::optional<NameFacts> find(QStringView upper) const override;
    const LineState *definer(QStringView upper) const;
    bool isMacro(QStringView upper) const;

    void registerLine(LineState &line, bool on);
    void check(LineState &line);
    void checkJump(LineState &line);
    void publish(LineState &line);
    void eraseOutput(qsizetype first, qsizetype last);
    void shiftOutput(qsizetype from, qsizetype delta);
};

const LineState *Checker::State::definer(QStringView upper) const
{
    const auto found = names.constFind(upper.toString());
    if (found == names.cend() || found->size() != 1)
        return nullptr;
    return found->front();
}

bool Checker::State::isMacro(QStringView upper) const
{
    const auto found = names.constFind(upper.toString());
    if (found == names.cend())
        return false;
    for (const LineState *line : *found)
        for (const Definition &d : line->definitions)
            if (d.kind == Definition::Kind::Macro && d.name == upper)
                return true;
    return false;
}

std::optional<NameFacts> Checker::State::find(QStringView upper) const
{
    const auto found = names.constFind(upper.toString());
    if (found == names.cend() || found->isEmpty())
        return std::nullopt;
    NameFacts facts;
    if (found->size() != 1 || found->front()->uncertain || depth > 16)
        return facts;
    const LineState &line = *found->front();
    const Definition *definition = nullptr;
    for (const Definition &d : line.definitions)
        if (d.name == upper)
            definition = &d;
    if (!definition)
        return facts;
    const int radix = line.before.radix;
    switch (definition->kind) {
    case Definition::Kind::Code:
        facts.kind = NameFacts::Kind::Code;
        facts.far = definition->far;
        break;
    case Definition::Kind::Variable: {
        facts.kind = NameFacts::Kind::Variable;
        facts.size = definition->size;
        if (line.statement.head >= 0 && elementSize(line.statement.headText()) && radix) {
            ++depth;
            facts.length = dataSize(line.statement, definition->size, *this, radix).length;
            --depth;
        }
        break;
    }
    case Definition::Kind::Segment:
        facts.kind = NameFacts::Kind::Segment;
        break;
    case Definition::Kind::Equate: {
        if (!radix)
            break;
        ++depth;
        const std::optional<qint64> value =
            evaluateConstant(line.statement, definition->first, definition->last, *this, radix);
        --depth;
        // An EQU of anything but a number is a text the model does not expand.
        if (value) {
            facts.kind = NameFacts::Kind::Constant;
            facts.value = value;
        }
        break;
    }
    case Definition::Kind::Macro:
    case Definition::Kind::Other:
        break;
    }
    return facts;
}

void Checker::State::registerLine(LineState &line, bool on)
{
    if (line.registered == on)
        return;
    line.registered = on;
    for (const Definition &d : line.definitions) {
        auto &where = names[d.name];
        if (on) {
            if (!where.contains(&line))
                where.append(&line);
        } else {
            where.removeAll(&line);
            if (where.isEmpty())
                names.remove(d.name);
        }
    }
}

void Checker::State::check(LineState &line)
{
    line.found.clear();
    line.jump.reset();
    line.bytes.reset();
    line.target.clear();
    const Context &c = line.before;
    const Statement &s = line.statement;
    if (c.block == Block::Comment || c.block == Block::Macro || c.block == Block::AfterEnd) {
        line.bytes = 0; // not assembled here
        return;
    }
    if (c.block != Block::None || s.foreign || c.radix == 0)
        return;
    if (s.kind == LineKind::Empty) {
        line.bytes = 0;
        return;
    }
    const bool known16 = c.processor.known && c.processor.cpu < Cpu::I386;
    if (s.kind == LineKind::Directive) {
        const QStringView head = s.headText();
        if (s.head < 0) {
            line.bytes = 0; // a label alone
        } else if (const int element = elementSize(head); element && head.startsWith(u'D')) {
            line.bytes = known16 ? dataSize(s, element, *this, c.radix).bytes : std::nullopt;
        } else if (emitsNothing(head)) {
            line.bytes = 0;
        }
        return;
    }
    if (s.kind != LineKind::Instruction || (s.head >= 0 && isMacro(s.headText())))
        return;
    LineCheck result = checkInstruction(s, c.processor, *this, c.radix);
    line.found = std::move(result.diagnostics);
    line.bytes = result.fewestBytes;
    line.target = result.target.toString();
}

void Checker::State::checkJump(LineState &line)
{
    line.jump.reset();
    if (line.target.isEmpty() || !line.found.empty())
        return;
    const LineState *target = definer(line.target);
    if (!target || !target->registered || target->uncertain)
        return;
    bool isCode = false;
    for (const Definition &d : target->definitions)
        if (d.name == line.target && d.kind == Definition::Kind::Code)
            isCode = true;
    if (!isCode)
        return;
    const qsizetype from = line.index;
    const qsizetype to = target->index;
    qint64 distance = 0;
    // Forward: the bytes after the jump up to the target's line; backward: from the target's line to the jump's end.
    const qsizetype first = to > from ? from + 1 : to;
    const qsizetype last = to > from ? to - 1 : from;
    for (qsizetype k = first; k <= last; ++k) {
        const std::optional<qint64> bytes = lines[std::size_t(k)]->bytes;
        if (!bytes)
            return;
        distance += *bytes;
    }
    if (to <= from)
        distance = -distance;
    line.jump = jumpOutOfRange(line.statement, distance);
}

// The line's findings into the document's list, in line order.
void Checker::State::publish(LineState &line)
{
    const qsizetype index = line.index;
    const auto lower =
        std::lower_bound(out.begin(), out.end(), index, [](const Diagnostic &d, qsizetype i) { return d.line < i; });
    auto upper = lower;
    while (upper != out.end() && upper->line == index)
        ++upper;
    std::vector<Diagnostic> now = line.found;
    if (line.jump)
        now.push_back(*line.jump);
    for (Diagnostic &d : now)
        d.line = index;
    const auto at = out.erase(lower, upper);
    out.insert(at, now.begin(), now.end());
}

void Checker::State::eraseOutput(qsizetype first, qsizetype last)
{
    const auto lower =
        std::lower_bound(out.begin(), out.end(), first, [](const Diagnostic &d, qsizetype i) { return d.line < i; });
    auto upper = lower;
    while (upper != out.end() && upper->line < last)
        ++upper;
    out.erase(lower, upper);
}

void Checker::State::shiftOutput(qsizetype from, qsizetype delta)
{
    for (Diagnostic &d : out)
        if (d.line >= from)
            d.line += delta;
}

Checker::Checker() : d(std::make_unique<State>()) {}

Checker::~Checker() = default;

void Checker::replaceLines(qsizetype first, qsizetype removed, const QList<QStringView> &inserted)
{
    const qsizetype count = lineCount();
    first = std::clamp<qsizetype>(first, 0, count);
    removed = std::clamp<qsizetype>(removed, 0, count - first);
    const qsizetype added = inserted.size();
    auto &lines = d->lines;

    // What the edit takes away: the removed lines' names, jumps and findings.
    QString before;
    for (qsizetype k = first; k < first + removed; ++k) {
        LineState &line = *lines[std::size_t(k)];
        before += signature(line);
        d->registerLine(line, false);
        if (!line.target.isEmpty())
            std::erase(d->jumps, &line);
    }
    d->eraseOutput(first, first + removed);
    if (added != removed)
        d->shiftOutput(first + removed, added - removed);

    // The new lines, parsed once.
    std::vector<std::unique_ptr<LineState>> fresh;
    fresh.reserve(std::size_t(added));
    for (const QStringView text : inserted)
        fresh.push_back(parse(text));
    if (added == removed) {
        for (qsizetype k = 0; k < added; ++k)
            lines[std::size_t(first + k)] = std::move(fresh[std::size_t(k)]);
    } else {
        lines.erase(lines.begin() + first, lines.begin() + first + removed);
        lines.insert(lines.begin() + first, std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
        for (qsizetype k = first; k < qsizetype(lines.size()); ++k)
            lines[std::size_t(k)]->index = k;
    }
    for (qsizetype k = first; k < first + added; ++k)
        lines[std::size_t(k)]->index = k;

    // The context from the edit on, until it meets what the lines after already had.
    Context context =
        first == 0 ? Context() : next(lines[std::size_t(first - 1)]->before, *lines[std::size_t(first - 1)]);
    std::vector<LineState *> touched;
    bool namesChanged = false;
    QString after;
    for (qsizetype k = first; k < qsizetype(lines.size()); ++k) {
        LineState &line = *lines[std::size_t(k)];
        const bool isNew = k < first + added;
        if (!isNew && line.before == context)
            break;
        const bool wasRegistered = line.registered, wasUncertain = line.uncertain;
        line.before = context;
        const bool inBlock = context.block != Block::None;
        const bool defines = !inBlock || context.block == Block::Condition || context.block == Block::Struct;
        if (!isNew && (wasRegistered != defines || wasUncertain != inBlock)) {
            namesChanged = namesChanged || !line.definitions.empty();
            d->registerLine(line, false);
        }
        line.uncertain = inBlock;
        d->registerLine(line, defines);
        if (isNew)
            after += signature(line);
        touched.push_back(&line);
        context = next(context, line);
    }
    namesChanged = namesChanged || before != after;

    // The findings: every line again if a name changed, else the lines touched; then the jumps that span the edit.
    auto recheck = [&](LineState &line) {
        const bool wasJump = !line.target.isEmpty();
        d->check(line);
        const bool isJump = !line.target.isEmpty();
        if (wasJump && !isJump)
            std::erase(d->jumps, &line);
        else if (isJump && !wasJump)
            d->jumps.push_back(&line);
    };
    if (namesChanged) {
        for (auto &line : lines)
            recheck(*line);
        for (LineState *jump : d->jumps)
            d->checkJump(*jump);
        d->out.clear();
        for (auto &line : lines)
            if (!line->found.empty() || line->jump)
                d->publish(*line);
        return;
    }
    for (LineState *line : touched)
        recheck(*line);
    const qsizetype lastTouched = touched.empty() ? first : touched.back()->index + 1;
    for (LineState *jump : d->jumps) {
        const LineState *target = d->definer(jump->target);
        const qsizetype low = std::min(jump->index, target ? target->index : jump->index);
        const qsizetype high = std::max(jump->index, target ? target->index : jump->index);
        if (high >= first && low <= lastTouched) {
            const bool had = jump->jump.has_value();
            d->checkJump(*jump);
            if (had || jump->jump)
                d->publish(*jump);
        }
    }
    for (LineState *line : touched)
        d->publish(*line);
}

qsizetype Checker::lineCount() const
{
    return static_cast<qsizetype>(d->lines.size());
}

const std::vector<Diagnostic> &Checker::diagnostics()
{
    return d->out;
}

std::optional<OperandPlace> operandAt(QStringView line, qsizetype offset)
{
    const Statement s = parseLine(line);
    if (s.kind != LineKind::Instruction || s.head < 0 || offset < 0)
        return std::nullopt;
    const InstructionInfo *info = instructionInfo(s.headText());
    if (!info || info->form == Form::Prefix)
        return std::nullopt;
    // After the mnemonic and a blank, and before the comment.
    const Token &head = s.tokens[std::size_t(s.head)];
    if (offset <= head.end || offset > line.size())
        return std::nullopt;
    for (qsizetype k = head.end; k < offset; ++k)
        if (InstructionTable::narrowed(line[k]) == u';')
            return std::nullopt;
    int operand = 0;
    for (const Statement::Range &r : s.operands) {
        if (r.last < int(s.tokens.size()) && s.tokens[std::size_t(r.last)].start < offset)
            ++operand;
    }
    return OperandPlace{s.headText().toString(), operand};
}

} // namespace Masm
