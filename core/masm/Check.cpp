// What the processor in force cannot execute as a MASM source writes it: the lines kept, and their findings.
#include "core/masm/Check.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <span>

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
    // Blocks within the block; past 255 the block never closes (silence rather than a wrong end).
    quint8 depth = 0;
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
    bool far = false;
    qint16 size = 0;
    // Equate: the tokens of its value; variable of DB, DW …: its directive and initializers.
    qint16 first = 0;
    qint16 last = 0;
    // An equate's value and a variable's LENGTH, worked out once while the names stay as they are.
    mutable quint32 epoch = 0;
    mutable std::optional<qint64> value;
};

struct LineState;

// What few lines have: findings, a short jump's target.
struct Extras
{
    std::vector<Diagnostic> found;
    std::unique_ptr<Diagnostic> jump;
    // The target's name, sharing its text with the names' table where the program defines it.
    QString target;
    const LineState *targetLine = nullptr;
};

// A line as the document keeps it: its code (the statement is read again from it when the line is checked), what it
// does to the context and defines, and what the document worked out for it. Kept small: the rare parts apart, the
// code in the document's store.
struct LineState
{
    std::unique_ptr<Definition[]> definitionList;
    std::unique_ptr<Extras> extras;
    // Which ASCII characters the whole line holds, comment included: a COMMENT block ends at its delimiter.
    std::array<quint64, 2> characters{};
    qint32 index = 0;
    // The fewest bytes it assembles to, -1 if the model does not know.
    qint32 bytes = -1;
    Context before;
    LineKind kind = LineKind::Empty;
    Effect effect = Effect::None;
    Cpu cpu = Cpu::I8086;
    bool privileged = false;
    bool commentClosesHere = false;
    bool registered = false;
    bool uncertain = false;
    quint8 radix = 10;
    quint8 definitionCount = 0;
    char16_t delimiter = 0;
    // The code before the comment, upper case and narrowed, in Latin-1 and without its leading blanks, kept in the
    // document's store of codes; none for a line the model does not read.
    quint16 codeStart = 0;
    quint16 codeLength = 0;
    quint32 codeOffset = 0;
    // Two bits for each word of the code (wordBits): a line that does not have a name's bits does not name it.
    quint32 words = 0;

    bool holds(char16_t c) const
    {
        // A delimiter of another script is not looked for: the block runs on, and its lines stay unread.
        if (c >= 128)
            return false;
        return (characters[c / 64] >> (c % 64)) & 1;
    }
    QString codeText(const QByteArray &codes) const
    {
        return QString(codeStart, u' ') + QLatin1StringView(codes.constData() + codeOffset, codeLength);
    }
    Statement statement(const QByteArray &codes) const { return parseLine(codeText(codes)); }
    std::span<const Definition> definitions() const { return {definitionList.get(), definitionCount}; }
    bool hasFindings() const { return extras && (!extras->found.empty() || extras->jump); }
    bool isJump() const { return extras && !extras->target.isEmpty(); }
    Extras &more()
    {
        if (!extras)
            extras = std::make_unique<Extras>();
        return *extras;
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

// A name's two bits among a line's words, never the same one.
quint32 wordBits(QStringView upper)
{
    const size_t h = qHash(upper);
    const quint32 first = h % 32;
    quint32 second = (h >> 5) % 31;
    if (second >= first)
        ++second;
    return (quint32(1) << first) | (quint32(1) << second);
}

// Reads a line; its code goes to the end of the document's store.
std::unique_ptr<LineState> parse(QStringView line, QByteArray &codes)
{
    auto state = std::make_unique<LineState>();
    for (const QChar c : line) {
        const char16_t u = InstructionTable::narrowed(c).unicode();
        if (u < 128)
            state->characters[u / 64] |= quint64(1) << (u % 64);
    }
    const Statement s = parseLine(line);
    state->kind = s.kind;
    if (s.kind == LineKind::Empty)
        return state;
    // A line with characters MASM does not read (full-width letters …) keeps no code: it is never checked.
    if (!s.foreign && s.tokens.back().end < 0x7FFF && codes.size() < 0x7FFFFFFF) {
        state->codeStart = quint16(s.tokens.front().start);
        state->codeLength = quint16(s.code.size() - state->codeStart);
        for (int k = 0; k < int(s.tokens.size()); ++k)
            if (s.tokens[std::size_t(k)].kind == TokenKind::Word)
                state->words |= wordBits(s.text(k));
        state->codeOffset = quint32(codes.size());
        codes.append(QStringView(s.code).sliced(state->codeStart).toLatin1());
    } else {
        state->kind = LineKind::Other;
    }
    const QStringView head = s.headText();
    const int count = int(s.tokens.size());

    if (head == u"COMMENT" && s.name < 0) {
        state->effect = Effect::CommentOpen;
        // The delimiter is the first character after COMMENT; the block ends on the line that holds it again.
        qsizetype at = s.tokens[std::size_t(s.head)].end;
        while (at < line.size() && line[at].isSpace())
            ++at;
        if (at < line.size()) {
            state->delimiter = InstructionTable::narrowed(line[at]).unicode();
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
    std::vector<Definition> definitions;
    auto add = [&](QStringView name, Definition::Kind kind, int size = 0, bool far = false, int first = 0,
                   int last = 0) {
        Definition d;
        d.name = name.toString();
        d.kind = kind;
        d.far = far;
        d.size = qint16(size);
        d.first = qint16(first);
        d.last = qint16(last);
        definitions.push_back(std::move(d));
    };
    if (s.name >= 0) {
        const QStringView name = s.nameText();
        if (s.nameHasColon) {
            add(name, Definition::Kind::Code);
        } else if (const int size = elementSize(head); size && head.startsWith(u'D')) {
            // Its initializers give LENGTH.
            add(name, Definition::Kind::Variable, size, false, s.head, count);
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
    if (!definitions.empty()) {
        state->definitionCount = quint8(std::min<std::size_t>(definitions.size(), 255));
        state->definitionList = std::make_unique<Definition[]>(state->definitionCount);
        std::move(definitions.begin(), definitions.begin() + state->definitionCount, state->definitionList.get());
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
            c.depth = quint8(std::min(255, c.depth + 1));
        else if (line.effect == Effect::MacroEnd && --c.depth == 0)
            c.block = Block::None;
        return c;
    case Block::Condition:
        if (line.effect == Effect::IfOpen)
            c.depth = quint8(std::min(255, c.depth + 1));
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
            c.depth = quint8(std::min(255, c.depth + 1));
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
QString signature(const LineState &line, const QByteArray &codes)
{
    QString text;
    if (!line.registered)
        return text;
    for (const Definition &d : line.definitions()) {
        text += d.name + u'\x1f' + QString::number(int(d.kind)) + u'\x1f' + QString::number(d.size) +
                (d.far ? u'F' : u'N') + QString::number(int(line.uncertain));
        if (d.kind == Definition::Kind::Variable || d.kind == Definition::Kind::Equate)
            text += line.codeText(codes);
        text += u'\x1e';
    }
    return text;
}

} // namespace

struct Checker::State : public Names
{
    std::vector<std::unique_ptr<LineState>> lines;
    QHash<QString, QVarLengthArray<LineState *, 1>> names;
    // The short jumps and the lines their span covers, as of their last check: an edit looks at the few whose span
    // it meets without visiting every jump's line.
    struct JumpSpan
    {
        LineState *line;
        qint32 low;
        qint32 high;
        bool stale;
    };
    std::vector<JumpSpan> jumps;
    void forget(const LineState *line)
    {
        std::erase_if(jumps, [&](const JumpSpan &j) { return j.line == line; });
    }
    void markStale(const LineState *line)
    {
        for (JumpSpan &j : jumps)
            if (j.line == line)
                j.stale = true;
    }
    void checkJump(JumpSpan &span)
    {
        checkJump(*span.line);
        const LineState *target = span.line->extras->targetLine;
        span.low = std::min(span.line->index, target ? target->index : span.line->index);
        span.high = std::max(span.line->index, target ? target->index : span.line->index);
        span.stale = false;
    }
    std::vector<Diagnostic> out;
    mutable int depth = 0;
    // Counts the changes of names: what was worked out from them before is stale.
    quint32 epoch = 1;
    // The lines' codes, one after another; an edit leaves the old ones behind until they are half the store.
    QByteArray codes;
    qsizetype garbage = 0;
    void compact()
    {
        if (garbage < 65536 || garbage < codes.size() / 2)
            return;
        QByteArray kept;
        kept.reserve(codes.size() - garbage);
        for (const auto &line : lines) {
            const quint32 offset = quint32(kept.size());
            kept.append(codes.constData() + line->codeOffset, line->codeLength);
            line->codeOffset = offset;
        }
        codes = std::move(kept);
        garbage = 0;
    }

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
        for (const Definition &d : line->definitions())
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
    for (const Definition &d : line.definitions())
        if (d.name == upper)
            definition = &d;
    if (!definition)
        return facts;
    const int radix = line.before.radix;
    // An equate's value or a variable's LENGTH, read from its line once while the names stay as they are.
    auto worked = [&](auto work) -> std::optional<qint64> {
        if (definition->epoch != epoch) {
            ++depth;
            definition->value = radix && line.codeLength ? work(line.statement(codes)) : std::nullopt;
            --depth;
            definition->epoch = epoch;
        }
        return definition->value;
    };
    switch (definition->kind) {
    case Definition::Kind::Code:
        facts.kind = NameFacts::Kind::Code;
        facts.far = definition->far;
        break;
    case Definition::Kind::Variable:
        facts.kind = NameFacts::Kind::Variable;
        facts.size = definition->size;
        if (definition->first > 0)
            facts.length =
                worked([&](const Statement &s) { return dataSize(s, definition->size, *this, radix).length; });
        break;
    case Definition::Kind::Segment:
        facts.kind = NameFacts::Kind::Segment;
        break;
    case Definition::Kind::Equate:
        // An EQU of anything but a number is a text the model does not expand.
        if (const std::optional<qint64> value = worked([&](const Statement &s) {
                return evaluateConstant(s, definition->first, definition->last, *this, radix);
            })) {
            facts.kind = NameFacts::Kind::Constant;
            facts.value = value;
        }
        break;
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
    for (const Definition &d : line.definitions()) {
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
    line.extras.reset();
    line.bytes = -1;
    const Context &c = line.before;
    if (c.block == Block::Comment || c.block == Block::Macro || c.block == Block::AfterEnd) {
        line.bytes = 0; // not assembled here
        return;
    }
    if (c.block != Block::None || c.radix == 0)
        return;
    if (line.kind == LineKind::Empty) {
        line.bytes = 0;
        return;
    }
    if (line.kind != LineKind::Directive && line.kind != LineKind::Instruction)
        return;
    const Statement s = line.statement(codes);
    const bool known16 = c.processor.known && c.processor.cpu < Cpu::I386;
    const auto store = [&](std::optional<qint64> bytes) {
        line.bytes = bytes && *bytes <= 0x7FFFFFFF ? qint32(*bytes) : -1;
    };
    if (s.kind == LineKind::Directive) {
        const QStringView head = s.headText();
        if (s.head < 0)
            line.bytes = 0; // a label alone
        else if (const int element = elementSize(head); element && head.startsWith(u'D'))
            store(known16 ? dataSize(s, element, *this, c.radix).bytes : std::nullopt);
        else if (emitsNothing(head))
            line.bytes = 0;
        return;
    }
    if (s.head >= 0 && isMacro(s.headText()))
        return;
    LineCheck result = checkInstruction(s, c.processor, *this, c.radix);
    store(result.fewestBytes);
    if (!result.diagnostics.empty())
        line.more().found = std::move(result.diagnostics);
    if (!result.target.isEmpty()) {
        const QString name = result.target.toString();
        const auto defined = names.constFind(name);
        line.more().target = defined != names.cend() ? defined.key() : name;
    }
}

void Checker::State::checkJump(LineState &line)
{
    Extras &extras = line.more();
    extras.jump.reset();
    extras.targetLine = nullptr;
    if (extras.target.isEmpty() || !extras.found.empty())
        return;
    const LineState *target = definer(extras.target);
    if (!target || !target->registered || target->uncertain)
        return;
    bool isCode = false;
    for (const Definition &d : target->definitions())
        if (d.name == extras.target && d.kind == Definition::Kind::Code)
            isCode = true;
    if (!isCode)
        return;
    extras.targetLine = target;
    const qsizetype from = line.index;
    const qsizetype to = target->index;
    qint64 distance = 0;
    // Forward: the bytes after the jump up to the target's line; backward: from the target's line to the jump's end.
    const qsizetype first = to > from ? from + 1 : to;
    const qsizetype last = to > from ? to - 1 : from;
    for (qsizetype k = first; k <= last; ++k) {
        const qint32 bytes = lines[std::size_t(k)]->bytes;
        if (bytes < 0)
            return;
        distance += bytes;
    }
    if (to <= from)
        distance = -distance;
    if (std::optional<Diagnostic> far = jumpOutOfRange(line.statement(codes), distance))
        extras.jump = std::make_unique<Diagnostic>(std::move(*far));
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
    std::vector<Diagnostic> now;
    if (line.extras) {
        now = line.extras->found;
        if (line.extras->jump)
            now.push_back(*line.extras->jump);
    }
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
    // The whole text anew (a client that sends it all): nothing of the old one is looked at.
    if (removed == count && count > 0) {
        lines.clear();
        d->names.clear();
        d->jumps.clear();
        d->out.clear();
        d->codes.clear();
        d->garbage = 0;
        ++d->epoch;
        removed = 0;
    }

    // What the edit takes away: the removed lines' names, jumps and findings. A jump whose target goes is looked at
    // again below.
    QString before;
    // The bits of the names whose definitions the edit may change.
    QSet<QString> changedNames;
    std::vector<quint32> changedBits;
    const auto changed = [&](const QString &name) {
        if (changedNames.contains(name))
            return false;
        changedNames.insert(name);
        changedBits.push_back(wordBits(name));
        return true;
    };
    const auto namesOf = [&](const LineState &line) {
        if (line.registered)
            for (const Definition &def : line.definitions())
                changed(def.name);
    };
    for (qsizetype k = first; k < first + removed; ++k) {
        LineState &line = *lines[std::size_t(k)];
        namesOf(line);
        before += signature(line, d->codes);
        d->garbage += line.codeLength;
        d->registerLine(line, false);
        if (line.isJump())
            d->forget(&line);
        if (!line.definitions().empty())
            for (State::JumpSpan &jump : d->jumps)
                if (jump.line->extras->targetLine == &line) {
                    jump.line->extras->targetLine = nullptr;
                    jump.stale = true;
                }
    }
    d->eraseOutput(first, first + removed);
    if (added != removed) {
        d->shiftOutput(first + removed, added - removed);
        for (State::JumpSpan &jump : d->jumps) {
            if (jump.low >= first + removed)
                jump.low += qint32(added - removed);
            if (jump.high >= first + removed)
                jump.high += qint32(added - removed);
        }
    }

    // The new lines, parsed once.
    std::vector<std::unique_ptr<LineState>> fresh;
    fresh.reserve(std::size_t(added));
    for (const QStringView text : inserted)
        fresh.push_back(parse(text, d->codes));
    if (added == removed) {
        for (qsizetype k = 0; k < added; ++k)
            lines[std::size_t(first + k)] = std::move(fresh[std::size_t(k)]);
    } else {
        lines.erase(lines.begin() + first, lines.begin() + first + removed);
        lines.insert(lines.begin() + first, std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
    }
    for (qsizetype k = first; k < (added == removed ? first + added : qsizetype(lines.size())); ++k)
        lines[std::size_t(k)]->index = qint32(k);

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
            namesChanged = namesChanged || !line.definitions().empty();
            namesOf(line);
            d->registerLine(line, false);
        }
        line.uncertain = inBlock;
        d->registerLine(line, defines);
        namesOf(line);
        if (isNew)
            after += signature(line, d->codes);
        touched.push_back(&line);
        context = next(context, line);
    }
    namesChanged = namesChanged || before != after;

    // The findings: every line again if a name changed, else the lines touched; then the jumps that span the edit.
    auto recheck = [&](LineState &line) {
        const bool wasJump = line.isJump();
        d->check(line);
        const bool isJump = line.isJump();
        if (wasJump && !isJump)
            d->forget(&line);
        else if (isJump && !wasJump)
            d->jumps.push_back({&line, line.index, line.index, true});
        else if (isJump)
            d->markStale(&line);
    };
    if (namesChanged) {
        ++d->epoch;
        const auto mayName = [&](const LineState &line) {
            return std::any_of(changedBits.begin(), changedBits.end(),
                               [&](quint32 bits) { return (line.words & bits) == bits; });
        };
        // An equate or a variable's LENGTH worked out from a changed name changes too (B EQU A*3, X DB N DUP(0)).
        const auto namesAChanged = [&](const LineState &line) {
            const Statement s = line.statement(d->codes);
            for (int k = 0; k < int(s.tokens.size()); ++k)
                if (s.tokens[std::size_t(k)].kind == TokenKind::Word && changedNames.contains(s.text(k).toString()))
                    return true;
            return false;
        };
        const auto worked = [](const Definition &def) {
            return def.kind == Definition::Kind::Equate || (def.kind == Definition::Kind::Variable && def.first > 0);
        };
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto &definers : std::as_const(d->names))
                for (const LineState *line : definers) {
                    const std::span<const Definition> defs = line->definitions();
                    if (std::any_of(defs.begin(), defs.end(), worked) && mayName(*line) && namesAChanged(*line))
                        for (const Definition &def : defs)
                            grew = changed(def.name) || grew;
                }
        }
        // The lines the edit touched, and those that may name a changed name: their findings and sizes.
        for (LineState *line : touched)
            recheck(*line);
        if (touched.size() < lines.size())
            for (auto &line : lines)
                if (mayName(*line))
                    recheck(*line);
        for (State::JumpSpan &jump : d->jumps)
            d->checkJump(jump);
        d->out.clear();
        for (auto &line : lines)
            if (line->hasFindings())
                d->publish(*line);
        d->compact();
        return;
    }
    for (LineState *line : touched)
        recheck(*line);
    // A jump's span is its line and its target's: only a span that meets the edit can have changed.
    const qsizetype lastTouched = touched.empty() ? first : touched.back()->index + 1;
    for (State::JumpSpan &jump : d->jumps) {
        if (jump.stale || (jump.high >= first && jump.low <= lastTouched)) {
            const bool had = jump.line->extras->jump != nullptr;
            d->checkJump(jump);
            if (had || jump.line->extras->jump)
                d->publish(*jump.line);
        }
    }
    for (LineState *line : touched)
        d->publish(*line);
    d->compact();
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
