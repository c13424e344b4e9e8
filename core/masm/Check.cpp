// What the processor in force cannot execute as a MASM source writes it: a few bytes kept per line, and the findings.
#include "core/masm/Check.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <deque>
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

// A name the program defines, as a 64-bit key of its upper-case spelling: the checker keeps no names' texts, and two
// names of one program sharing a key is a chance it takes (about one in 10^15 for a thousand names).
quint64 nameKey(QStringView upper)
{
    return quint64(qHash(upper, std::size_t(0x6b65737472617661)));
}

// A name's two bits among a line's words (32), never the same one.
quint32 wordBits(quint64 key)
{
    const quint32 first = quint32(key >> 40) % 32;
    quint32 second = quint32(key >> 50) % 31;
    if (second >= first)
        ++second;
    return (quint32(1) << first) | (quint32(1) << second);
}

// A name a line defines, as the line says it.
struct Definition
{
    enum class Kind : quint8 { Code, Variable, Segment, Equate, Macro, Other };
    quint64 key = 0;
    // An equate's value and a variable's LENGTH, worked out once while the names stay as they are.
    mutable qint64 value = 0;
    mutable quint32 epoch = 0;
    qint16 size = 0;
    // Equate: the tokens of its value; variable of DB, DW …: its directive and initializers.
    qint16 first = 0;
    qint16 last = 0;
    Kind kind = Kind::Other;
    bool far = false;
    mutable bool hasValue = false;
};
static_assert(sizeof(Definition) == 32);

// What fewer lines still have: findings, a list of names, a size above 253.
struct Extras
{
    std::vector<Diagnostic> found;
    // A short jump's out of reach.
    std::unique_ptr<Diagnostic> jump;
    // EXTRN A:BYTE, B:WORD …
    std::unique_ptr<Definition[]> definitionList;
    // A full-width character in the code, found when the line is read and kept across its checks: the line is
    // checked for nothing else.
    std::unique_ptr<Diagnostic> fullWidth;
    qint32 bytes = -1;

    bool empty() const { return found.empty() && !jump && !definitionList && !fullWidth && bytes < 0; }
};

// A line as the document keeps it, for every line: a few bytes. Its text is read again from the line source when
// the line is checked; what only some lines have sits in a Rare of its own.
struct Line
{
    // Two bits for each word of the code (wordBits): a line that does not have a name's bits does not name it.
    quint32 words = 0;
    // What is in force at the line's start: an index into the document's table of contexts, its top 4 bits in `bits`.
    quint16 context = 0;
    // The fewest bytes it assembles to: 0–253, Large (in its Rare) or Unknown.
    quint8 bytes = Unknown;
    // LineKind (2 bits), HasRare, Foreign, the context's top bits.
    quint8 bits = 0;

    static constexpr quint8 Large = 254;
    static constexpr quint8 Unknown = 255;
    static constexpr quint8 HasRare = 4;
    static constexpr quint8 Foreign = 8;

    LineKind kind() const { return LineKind(bits & 3); }
    quint32 contextId() const { return context | quint32(bits >> 4) << 16; }
    void setContextId(quint32 id)
    {
        context = quint16(id);
        bits = quint8((bits & 15) | (id >> 16) << 4);
    }
};
static_assert(sizeof(Line) == 8);

// What a line has that most do not: names it defines, an effect on the context, findings, a jump, a size above 253.
struct Rare
{
    // The name the line defines, or (EXTRN A:BYTE, B:WORD) its names in the list.
    Definition single;
    std::unique_ptr<Extras> extras;
    // The code of a line that defines a variable or an equate: what the definition says with it (signature).
    quint64 codeKey = 0;
    qint32 index = 0;
    char16_t delimiter = 0;
    Effect effect = Effect::None;
    Cpu cpu = Cpu::I8086;
    bool privileged = false;
    bool commentClosesHere = false;
    bool registered = false;
    bool uncertain = false;
    // A short jump to a name: its target in the document's list of jumps.
    bool jump = false;
    quint8 radix = 10;
    quint8 definitionCount = 0;

    std::span<const Definition> definitions() const
    {
        if (definitionCount <= 1)
            return {&single, definitionCount};
        return {extras->definitionList.get(), definitionCount};
    }
    bool hasFindings() const { return extras && (!extras->found.empty() || extras->jump); }
    bool isJump() const { return jump; }
    bool idle() const { return !definitionCount && effect == Effect::None && !extras && !jump; }
    Extras &more()
    {
        if (!extras)
            extras = std::make_unique<Extras>();
        return *extras;
    }
    void tidy()
    {
        if (extras && extras->empty())
            extras.reset();
    }
};

static_assert(sizeof(Rare) == 64);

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

// Reads a line into its record, and into `state` what few lines have: whether it has any.
bool parse(QStringView line, Line &record, Rare &state)
{
    const Statement s = parseLine(line);
    LineKind kind = s.kind;
    if (s.kind == LineKind::Empty) {
        record.bits = quint8(kind);
        return false;
    }
    // A line with characters MASM does not read (full-width letters …) is never checked.
    if (!s.foreign && s.tokens.back().end < 0x7FFF) {
        for (int k = 0; k < int(s.tokens.size()); ++k)
            if (s.tokens[std::size_t(k)].kind == TokenKind::Word)
                record.words |= wordBits(nameKey(s.text(k)));
    } else {
        kind = LineKind::Other;
        record.bits |= Line::Foreign;
        if (std::optional<Diagnostic> found = fullWidth(line, s))
            state.more().fullWidth = std::make_unique<Diagnostic>(std::move(*found));
    }
    record.bits |= quint8(kind);
    const QStringView head = s.headText();
    const int count = int(s.tokens.size());

    if (head == u"COMMENT" && s.name < 0) {
        state.effect = Effect::CommentOpen;
        // The delimiter is the first character after COMMENT; the block ends on the line that holds it again.
        qsizetype at = s.tokens[std::size_t(s.head)].end;
        while (at < line.size() && line[at].isSpace())
            ++at;
        if (at < line.size()) {
            state.delimiter = InstructionTable::narrowed(line[at]).unicode();
            state.commentClosesHere = line.indexOf(line[at], at + 1) >= 0;
        }
        return true;
    }
    if (head == u"MACRO" || startsWithAny(head, {u"REPT", u"REPEAT", u"IRP", u"IRPC", u"FOR", u"FORC", u"WHILE"}))
        state.effect = Effect::MacroOpen;
    else if (head == u"ENDM")
        state.effect = Effect::MacroEnd;
    else if (isIf(head))
        state.effect = Effect::IfOpen;
    else if (head == u"ENDIF")
        state.effect = Effect::IfEnd;
    else if (startsWithAny(head, {u"STRUC", u"STRUCT", u"UNION"}))
        state.effect = Effect::StructOpen;
    else if (head == u"ENDS")
        state.effect = Effect::StructEnd;
    else if (head == u"INCLUDE")
        state.effect = Effect::Include;
    else if (head == u"END" && s.name < 0)
        state.effect = Effect::End;
    else if (head == u".RADIX") {
        state.effect = Effect::Radix;
        const std::optional<qint64> r =
            count == s.head + 2 ? parseNumber(s.text(s.head + 1), 10) : std::optional<qint64>();
        state.radix = r && *r >= 2 && *r <= 16 ? quint8(*r) : 0;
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
                state.effect = Effect::Processor;
                state.cpu = cpu;
                state.privileged = head.back() == u'P';
            }
        }
    }

    // The names the line defines.
    std::vector<Definition> definitions;
    auto add = [&](QStringView name, Definition::Kind kind, int size = 0, bool far = false, int first = 0,
                   int last = 0) {
        Definition d;
        d.key = nameKey(name);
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
        state.definitionCount = quint8(std::min<std::size_t>(definitions.size(), 255));
        if (state.definitionCount == 1) {
            state.single = definitions.front();
        } else {
            auto &list = state.more().definitionList;
            list = std::make_unique<Definition[]>(state.definitionCount);
            std::move(definitions.begin(), definitions.begin() + state.definitionCount, list.get());
        }
        if (s.tokens.size() > 0)
            state.codeKey = nameKey(QStringView(s.code).sliced(s.tokens.front().start));
    }
    return !state.idle();
}

// The context after the line, from the context before it.
Context next(Context c, const Rare *rare)
{
    static const Rare plain;
    const Rare &line = rare ? *rare : plain;
    switch (c.block) {
    case Block::AfterEnd:
    case Block::Comment: // the line's text decides (Checker::State::after)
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
QString signature(const Rare *line)
{
    QString text;
    if (!line || !line->registered)
        return text;
    for (const Definition &d : line->definitions()) {
        text += QString::number(d.key) + u'\x1f' + QString::number(int(d.kind)) + u'\x1f' + QString::number(d.size) +
                (d.far ? u'F' : u'N') + QString::number(int(line->uncertain));
        if (d.kind == Definition::Kind::Variable || d.kind == Definition::Kind::Equate)
            text += QString::number(line->codeKey);
        text += u'\x1e';
    }
    return text;
}

// A context as one number, for the table of contexts.
quint64 packed(const Context &c)
{
    return quint64(c.processor.cpu) | quint64(c.processor.privileged) << 8 | quint64(c.processor.known) << 9 |
           quint64(c.radix) << 16 | quint64(c.block) << 24 | quint64(c.depth) << 32 | quint64(c.delimiter) << 40;
}

} // namespace

struct Checker::State : public Names
{
    // The program's lines, read again when a line is checked; the copies, for a Checker that keeps them.
    std::function<QStringView(qsizetype)> lineAt;
    bool keepsCopies = false;
    std::vector<QString> copies;
    // In place where the edit keeps the count of lines (typing), so the lines after it do not move.
    void replaceCopies(qsizetype first, qsizetype removed, std::vector<QString> texts)
    {
        const auto kept = std::min<qsizetype>(removed, qsizetype(texts.size()));
        std::move(texts.begin(), texts.begin() + kept, copies.begin() + first);
        copies.erase(copies.begin() + first + kept, copies.begin() + first + removed);
        copies.insert(copies.begin() + first + kept, std::make_move_iterator(texts.begin() + kept),
                      std::make_move_iterator(texts.end()));
    }
    std::vector<Line> lines;
    // The lines' Rares, in line order; they live in a pool, the spare ones reused.
    std::vector<Rare *> rares;
    std::deque<Rare> pool;
    std::vector<Rare *> spare;
    Rare *allocate(Rare &&made)
    {
        if (spare.empty())
            return &pool.emplace_back(std::move(made));
        Rare *at = spare.back();
        spare.pop_back();
        *at = std::move(made);
        return at;
    }
    void release(Rare *rare)
    {
        *rare = Rare();
        spare.push_back(rare);
    }
    // The defined names: a key and a line that defines it, in key order.
    using Defined = std::pair<quint64, Rare *>;
    std::vector<Defined> names;
    // The contexts lines start in, each once: few differ.
    std::vector<Context> contexts;
    QHash<quint64, quint32> contextIds;
    // The short jumps and the lines their span covers, as of their last check: an edit looks at the few whose span
    // it meets without visiting every jump's line.
    struct JumpSpan
    {
        Rare *line;
        const Rare *targetLine;
        quint64 target;
        qint32 low;
        qint32 high;
        bool stale;
    };
    std::vector<JumpSpan> jumps;
    std::vector<Diagnostic> out;
    mutable int depth = 0;
    // Counts the changes of names: what was worked out from them before is stale.
    quint32 epoch = 1;

    void forget(const Rare *line)
    {
        std::erase_if(jumps, [&](const JumpSpan &j) { return j.line == line; });
    }
    void markStale(const Rare *line, quint64 target)
    {
        for (JumpSpan &j : jumps)
            if (j.line == line) {
                j.target = target;
                j.stale = true;
            }
    }
    // The name the last line checked jumps to, if it is a short jump.
    quint64 checkedTarget = 0;
    void checkJump(JumpSpan &span)
    {
        measureJump(span);
        const Rare *target = span.targetLine;
        span.low = std::min(span.line->index, target ? target->index : span.line->index);
        span.high = std::max(span.line->index, target ? target->index : span.line->index);
        span.stale = false;
    }

    template <typename Rares> static auto rareIn(Rares &all, qsizetype index)
    {
        return std::lower_bound(all.begin(), all.end(), index, [](const Rare *r, qsizetype i) { return r->index < i; });
    }
    std::vector<Rare *>::iterator rareFrom(qsizetype index) { return rareIn(rares, index); }
    Rare *rare(qsizetype index) const
    {
        if (!(lines[std::size_t(index)].bits & Line::HasRare))
            return nullptr;
        return *rareIn(rares, index);
    }
    Rare &makeRare(qsizetype index)
    {
        if (Rare *r = rare(index))
            return *r;
        Rare made;
        made.index = qint32(index);
        lines[std::size_t(index)].bits |= Line::HasRare;
        return **rares.insert(rareFrom(index), allocate(std::move(made)));
    }
    void dropIfIdle(qsizetype index)
    {
        const Rare *r = rare(index);
        if (!r || !r->idle())
            return;
        const auto at = rareFrom(index);
        release(*at);
        rares.erase(at);
        lines[std::size_t(index)].bits &= quint8(~Line::HasRare);
    }
    qint32 bytes(qsizetype index) const
    {
        const quint8 b = lines[std::size_t(index)].bytes;
        return b == Line::Unknown ? -1 : b == Line::Large ? rare(index)->extras->bytes : b;
    }
    void forgetBytes(qsizetype index)
    {
        if (Rare *r = rare(index); r && r->extras) {
            r->extras->bytes = -1;
            r->tidy();
        }
    }
    void setBytes(qsizetype index, qint32 bytes)
    {
        Line &line = lines[std::size_t(index)];
        if (bytes >= 0 && bytes < Line::Large) {
            line.bytes = quint8(bytes);
            forgetBytes(index);
        } else if (bytes < 0) {
            line.bytes = Line::Unknown;
            forgetBytes(index);
        } else {
            makeRare(index).more().bytes = bytes;
            line.bytes = Line::Large;
        }
    }

    const Context &before(qsizetype index) const { return contexts[lines[std::size_t(index)].contextId()]; }
    void setBefore(qsizetype index, const Context &c)
    {
        const quint64 key = packed(c);
        auto found = contextIds.constFind(key);
        if (found == contextIds.cend()) {
            // Past 2^20 contexts met, the table keeps those in use (fewer than the lines).
            if (contexts.size() >= (std::size_t(1) << 20))
                renumberContexts();
            found = contextIds.insert(key, quint32(contexts.size()));
            contexts.push_back(c);
        }
        lines[std::size_t(index)].setContextId(*found);
    }
    void renumberContexts()
    {
        std::vector<Context> kept;
        QHash<quint64, quint32> ids;
        for (Line &line : lines) {
            const Context &c = contexts[line.contextId()];
            auto at = ids.constFind(packed(c));
            if (at == ids.cend()) {
                at = ids.insert(packed(c), quint32(kept.size()));
                kept.push_back(c);
            }
            line.setContextId(*at);
        }
        contexts = std::move(kept);
        contextIds = std::move(ids);
    }
    // The context after a line.
    Context after(qsizetype index) const
    {
        Context c = before(index);
        if (c.block != Block::Comment)
            return next(c, rare(index));
        // A COMMENT block ends on the line that holds its delimiter, comment included; one of another script is not
        // looked for: the block runs on, and its lines stay unread.
        if (c.delimiter < 128)
            for (const QChar ch : lineAt(index))
                if (InstructionTable::narrowed(ch).unicode() == c.delimiter) {
                    c.block = Block::None;
                    c.delimiter = 0;
                    break;
                }
        return c;
    }
    Statement statement(qsizetype index) const { return parseLine(lineAt(index)); }

    std::pair<std::vector<Defined>::const_iterator, std::vector<Defined>::const_iterator> definers(quint64 key) const
    {
        return std::equal_range(names.begin(), names.end(), Defined{key, nullptr},
                                [](const Defined &a, const Defined &b) { return a.first < b.first; });
    }

    std::optional<NameFacts> find(QStringView upper) const override;
    const Rare *definer(quint64 key) const;
    bool isMacro(QStringView upper) const;

    // After the whole text: the lists' room to grow given back, a program loaded once being edited little.
    void trim()
    {
        rares.shrink_to_fit();
        names.shrink_to_fit();
        jumps.shrink_to_fit();
        out.shrink_to_fit();
    }
    void apply(qsizetype first, qsizetype removed, qsizetype added, const std::function<QStringView(qsizetype)> &text);
    void registerLine(Rare &line, bool on);
    void check(qsizetype index);
    void measureJump(JumpSpan &span);
    void publish(qsizetype index);
    void eraseOutput(qsizetype first, qsizetype last);
    void shiftOutput(qsizetype from, qsizetype delta);
};

const Rare *Checker::State::definer(quint64 key) const
{
    const auto [from, to] = definers(key);
    return to - from == 1 ? from->second : nullptr;
}

bool Checker::State::isMacro(QStringView upper) const
{
    const quint64 key = nameKey(upper);
    const auto [from, to] = definers(key);
    for (auto at = from; at != to; ++at)
        for (const Definition &d : at->second->definitions())
            if (d.kind == Definition::Kind::Macro && d.key == key)
                return true;
    return false;
}

std::optional<NameFacts> Checker::State::find(QStringView upper) const
{
    const quint64 key = nameKey(upper);
    const auto [from, to] = definers(key);
    if (from == to)
        return std::nullopt;
    NameFacts facts;
    if (to - from != 1 || from->second->uncertain || depth > 16)
        return facts;
    const Rare &line = *from->second;
    const Definition *definition = nullptr;
    for (const Definition &d : line.definitions())
        if (d.key == key)
            definition = &d;
    if (!definition)
        return facts;
    const int radix = before(line.index).radix;
    const bool readable = !(lines[std::size_t(line.index)].bits & Line::Foreign);
    // An equate's value or a variable's LENGTH, read from its line once while the names stay as they are.
    auto worked = [&](auto work) -> std::optional<qint64> {
        if (definition->epoch != epoch) {
            ++depth;
            const std::optional<qint64> value = radix && readable ? work(statement(line.index)) : std::nullopt;
            --depth;
            definition->value = value.value_or(0);
            definition->hasValue = value.has_value();
            definition->epoch = epoch;
        }
        return definition->hasValue ? std::optional<qint64>(definition->value) : std::nullopt;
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

void Checker::State::registerLine(Rare &line, bool on)
{
    if (line.registered == on)
        return;
    line.registered = on;
    for (const Definition &d : line.definitions()) {
        const Defined entry{d.key, &line};
        const auto at = std::lower_bound(names.begin(), names.end(), entry);
        const bool there = at != names.end() && *at == entry;
        if (on && !there)
            names.insert(at, entry);
        else if (!on && there)
            names.erase(at);
    }
}

void Checker::State::check(qsizetype index)
{
    Rare *r = rare(index);
    if (r) {
        if (r->extras) {
            r->extras->found = {};
            r->extras->jump.reset();
            r->tidy();
        }
        r->jump = false;
    }
    setBytes(index, -1);
    const Context &c = before(index);
    const LineKind kind = lines[std::size_t(index)].kind();
    // The full-width finding stays in the Rare from the line's reading; found only where the line is assembled.
    if (r && r->extras && r->extras->fullWidth && c.block == Block::None)
        r->extras->found.push_back(*r->extras->fullWidth);
    if (c.block == Block::Comment || c.block == Block::Macro || c.block == Block::AfterEnd) {
        setBytes(index, 0); // not assembled here
        return;
    }
    if (c.block != Block::None || c.radix == 0)
        return;
    if (kind == LineKind::Empty) {
        setBytes(index, 0);
        return;
    }
    if (kind != LineKind::Directive && kind != LineKind::Instruction)
        return;
    const Statement s = statement(index);
    const bool known16 = c.processor.known && c.processor.cpu < Cpu::I386;
    const auto store = [&](std::optional<qint64> bytes) {
        setBytes(index, bytes && *bytes <= 0x7FFFFFFF ? qint32(*bytes) : -1);
    };
    if (s.kind == LineKind::Directive) {
        const QStringView head = s.headText();
        if (s.head < 0)
            setBytes(index, 0); // a label alone
        else if (const int element = elementSize(head); element && head.startsWith(u'D'))
            store(known16 ? dataSize(s, element, *this, c.radix).bytes : std::nullopt);
        else if (emitsNothing(head))
            setBytes(index, 0);
        return;
    }
    if (s.head >= 0 && isMacro(s.headText()))
        return;
    LineCheck result = checkInstruction(s, c.processor, *this, c.radix);
    store(result.fewestBytes);
    if (!result.diagnostics.empty())
        makeRare(index).more().found = std::move(result.diagnostics);
    if (!result.target.isEmpty()) {
        makeRare(index).jump = true;
        checkedTarget = nameKey(result.target);
    }
}

void Checker::State::measureJump(JumpSpan &span)
{
    Rare &line = *span.line;
    span.targetLine = nullptr;
    // A line with findings of its own is not measured.
    if (line.extras && !line.extras->found.empty())
        return;
    if (line.extras) {
        line.extras->jump.reset();
        line.tidy();
    }
    const Rare *target = definer(span.target);
    if (!target || !target->registered || target->uncertain)
        return;
    bool isCode = false;
    for (const Definition &d : target->definitions())
        if (d.key == span.target && d.kind == Definition::Kind::Code)
            isCode = true;
    if (!isCode)
        return;
    span.targetLine = target;
    const qsizetype from = line.index;
    const qsizetype to = target->index;
    qint64 distance = 0;
    // Forward: the bytes after the jump up to the target's line; backward: from the target's line to the jump's end.
    const qsizetype first = to > from ? from + 1 : to;
    const qsizetype last = to > from ? to - 1 : from;
    for (qsizetype k = first; k <= last; ++k) {
        const qint32 size = bytes(k);
        if (size < 0)
            return;
        distance += size;
    }
    if (to <= from)
        distance = -distance;
    if (std::optional<Diagnostic> far = jumpOutOfRange(statement(line.index), distance))
        line.more().jump = std::make_unique<Diagnostic>(std::move(*far));
}

// The line's findings into the document's list, in line order.
void Checker::State::publish(qsizetype index)
{
    const auto lower =
        std::lower_bound(out.begin(), out.end(), index, [](const Diagnostic &d, qsizetype i) { return d.line < i; });
    auto upper = lower;
    while (upper != out.end() && upper->line == index)
        ++upper;
    std::vector<Diagnostic> now;
    if (const Rare *r = rare(index); r && r->extras) {
        now = r->extras->found;
        if (r->extras->jump)
            now.push_back(*r->extras->jump);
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

Checker::Checker() : d(std::make_unique<State>())
{
    d->keepsCopies = true;
    d->lineAt = [state = d.get()](qsizetype line) { return QStringView(state->copies[std::size_t(line)]); };
}

Checker::Checker(std::function<QStringView(qsizetype line)> lineAt) : d(std::make_unique<State>())
{
    d->lineAt = std::move(lineAt);
}

Checker::~Checker() = default;

void Checker::replaceLines(qsizetype first, qsizetype removed, const QList<QStringView> &inserted)
{
    const qsizetype count = lineCount();
    first = std::clamp<qsizetype>(first, 0, count);
    removed = std::clamp<qsizetype>(removed, 0, count - first);
    if (d->keepsCopies) {
        std::vector<QString> texts;
        texts.reserve(std::size_t(inserted.size()));
        for (const QStringView text : inserted)
            texts.push_back(text.toString());
        d->replaceCopies(first, removed, std::move(texts));
    }
    d->apply(first, removed, inserted.size(), [&](qsizetype k) { return inserted[k]; });
}

void Checker::replaceLines(qsizetype first, qsizetype removed, qsizetype inserted)
{
    const qsizetype count = lineCount();
    first = std::clamp<qsizetype>(first, 0, count);
    removed = std::clamp<qsizetype>(removed, 0, count - first);
    inserted = std::max<qsizetype>(inserted, 0);
    if (d->keepsCopies)
        d->replaceCopies(first, removed, std::vector<QString>(std::size_t(inserted)));
    d->apply(first, removed, inserted, [&](qsizetype k) { return d->lineAt(first + k); });
}

void Checker::State::apply(qsizetype first, qsizetype removed, qsizetype added,
                           const std::function<QStringView(qsizetype)> &text)
{
    const qsizetype count = qsizetype(lines.size());
    const bool wholeText = removed == count;
    // The whole text anew (a client that sends it all): nothing of the old one is looked at.
    if (wholeText && count > 0) {
        lines.clear();
        rares.clear();
        pool.clear();
        spare.clear();
        names.clear();
        jumps.clear();
        out.clear();
        contexts.clear();
        contextIds.clear();
        ++epoch;
        removed = 0;
    }

    // What the edit takes away: the removed lines' names, jumps and findings. A jump whose target goes is looked at
    // again below.
    QString before;
    // The names whose definitions the edit may change, and their bits.
    QSet<quint64> changedNames;
    std::vector<quint32> changedBits;
    const auto changed = [&](quint64 key) {
        if (changedNames.contains(key))
            return false;
        changedNames.insert(key);
        changedBits.push_back(wordBits(key));
        return true;
    };
    const auto namesOf = [&](const Rare &line) {
        if (line.registered)
            for (const Definition &def : line.definitions())
                changed(def.key);
    };
    const auto removedFrom = rareFrom(first);
    auto removedTo = removedFrom;
    for (; removedTo != rares.end() && (*removedTo)->index < first + removed; ++removedTo) {
        Rare &line = **removedTo;
        namesOf(line);
        before += signature(&line);
        registerLine(line, false);
        if (line.isJump())
            forget(&line);
        if (!line.definitions().empty())
            for (JumpSpan &jump : jumps)
                if (jump.targetLine == &line) {
                    jump.targetLine = nullptr;
                    jump.stale = true;
                }
    }
    for (auto at = removedFrom; at != removedTo; ++at)
        release(*at);
    const auto insertAt = rares.erase(removedFrom, removedTo) - rares.begin();
    eraseOutput(first, first + removed);
    if (added != removed) {
        shiftOutput(first + removed, added - removed);
        for (JumpSpan &jump : jumps) {
            if (jump.low >= first + removed)
                jump.low += qint32(added - removed);
            if (jump.high >= first + removed)
                jump.high += qint32(added - removed);
        }
        for (auto at = rares.begin() + insertAt; at != rares.end(); ++at)
            (*at)->index += qint32(added - removed);
    }

    // The new lines, parsed once.
    std::vector<Line> fresh(std::size_t(added), Line{});
    std::vector<Rare *> freshRares;
    for (qsizetype k = 0; k < added; ++k) {
        Line &line = fresh[std::size_t(k)];
        if (Rare made; parse(text(k), line, made)) {
            made.index = qint32(first + k);
            line.bits |= Line::HasRare;
            freshRares.push_back(allocate(std::move(made)));
        }
    }
    rares.insert(rares.begin() + insertAt, freshRares.begin(), freshRares.end());
    if (added == removed) {
        std::copy(fresh.begin(), fresh.end(), lines.begin() + first);
    } else {
        lines.erase(lines.begin() + first, lines.begin() + first + removed);
        lines.insert(lines.begin() + first, fresh.begin(), fresh.end());
    }

    // The context from the edit on, until it meets what the lines after already had.
    Context context = first == 0 ? Context() : after(first - 1);
    std::vector<qsizetype> touched;
    bool namesChanged = false;
    QString afterEdit;
    for (qsizetype k = first; k < qsizetype(lines.size()); ++k) {
        const bool isNew = k < first + added;
        if (!isNew && this->before(k) == context)
            break;
        setBefore(k, context);
        if (Rare *line = rare(k)) {
            const bool wasRegistered = line->registered, wasUncertain = line->uncertain;
            const bool inBlock = context.block != Block::None;
            const bool defines = !inBlock || context.block == Block::Condition || context.block == Block::Struct;
            if (!isNew && (wasRegistered != defines || wasUncertain != inBlock)) {
                namesChanged = namesChanged || !line->definitions().empty();
                namesOf(*line);
                registerLine(*line, false);
            }
            line->uncertain = inBlock;
            registerLine(*line, defines);
            namesOf(*line);
            if (isNew)
                afterEdit += signature(line);
        }
        touched.push_back(k);
        context = after(k);
    }
    namesChanged = namesChanged || before != afterEdit;

    // The findings: every line again if a name changed, else the lines touched; then the jumps that span the edit.
    auto recheck = [&](qsizetype k) {
        const Rare *was = rare(k);
        const bool wasJump = was && was->isJump();
        check(k);
        Rare *line = rare(k);
        const bool isJump = line && line->isJump();
        if (wasJump && !isJump)
            forget(line);
        else if (isJump && !wasJump)
            jumps.push_back({line, nullptr, checkedTarget, qint32(k), qint32(k), true});
        else if (isJump)
            markStale(line, checkedTarget);
        dropIfIdle(k);
    };
    if (namesChanged) {
        ++epoch;
        const auto mayName = [&](qsizetype k) {
            const quint32 words = lines[std::size_t(k)].words;
            return std::any_of(changedBits.begin(), changedBits.end(),
                               [&](quint32 bits) { return (words & bits) == bits; });
        };
        // An equate or a variable's LENGTH worked out from a changed name changes too (B EQU A*3, X DB N DUP(0)).
        const auto namesAChanged = [&](const Rare &line) {
            const Statement s = statement(line.index);
            for (int k = 0; k < int(s.tokens.size()); ++k)
                if (s.tokens[std::size_t(k)].kind == TokenKind::Word && changedNames.contains(nameKey(s.text(k))))
                    return true;
            return false;
        };
        const auto worked = [](const Definition &def) {
            return def.kind == Definition::Kind::Equate || (def.kind == Definition::Kind::Variable && def.first > 0);
        };
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto &[key, line] : names) {
                const std::span<const Definition> defs = line->definitions();
                if (std::any_of(defs.begin(), defs.end(), worked) && mayName(line->index) && namesAChanged(*line))
                    for (const Definition &def : defs)
                        grew = changed(def.key) || grew;
            }
        }
        // The lines the edit touched, and those that may name a changed name: their findings and sizes.
        for (const qsizetype k : touched)
            recheck(k);
        if (touched.size() < lines.size())
            for (qsizetype k = 0; k < qsizetype(lines.size()); ++k)
                if (mayName(k))
                    recheck(k);
        for (JumpSpan &jump : jumps)
            checkJump(jump);
        out.clear();
        for (const auto &line : rares)
            if (line->hasFindings())
                publish(line->index);
        if (wholeText)
            trim();
        return;
    }
    for (const qsizetype k : touched)
        recheck(k);
    // A jump's span is its line and its target's: only a span that meets the edit can have changed.
    const qsizetype lastTouched = touched.empty() ? first : touched.back() + 1;
    for (JumpSpan &jump : jumps) {
        if (jump.stale || (jump.high >= first && jump.low <= lastTouched)) {
            const bool had = jump.line->hasFindings();
            checkJump(jump);
            if (had || jump.line->hasFindings())
                publish(jump.line->index);
        }
    }
    for (const qsizetype k : touched)
        publish(k);
    if (wholeText)
        trim();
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
