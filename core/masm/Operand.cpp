// What one operand of a MASM line stands for: a register, an immediate and its value, a memory operand with its
// address registers and size, or a place in the code; read with the program's names.
#include "core/masm/Operand.h"

#include <array>

namespace Masm {

namespace {

constexpr std::array<const char16_t *, 30> RegisterNames = {
    u"",   u"AL", u"CL", u"DL", u"BL", u"AH", u"CH", u"DH", u"BH",  u"AX",  u"CX",  u"DX",  u"BX",  u"SP",  u"BP",
    u"SI", u"DI", u"ES", u"CS", u"SS", u"DS", u"FS", u"GS", u"EAX", u"ECX", u"EDX", u"EBX", u"ESP", u"EBP", u"ESI",
};

// A value on its way through an expression: a number, registers, names of memory or code, and what PTR, a
// segment override or SHORT said.
struct Value
{
    bool ok = true;
    bool known = true;
    qint64 number = 0;
    std::array<Reg, 3> regs{};
    int regCount = 0;
    bool scaled = false;
    bool bracket = false;
    bool variable = false;
    int variableSize = 0;
    bool relocatable = false;
    bool code = false;
    bool far = false;
    int codeToken = -1;
    int ptrSize = 0;
    bool ptrFar = false;
    Reg segment = Reg::None;
    bool isShort = false;
    Reg register386 = Reg::None;

    bool isPlainNumber() const { return regCount == 0 && !bracket && !variable && !relocatable && !code; }
};

Value failed()
{
    Value v;
    v.ok = false;
    return v;
}

class Evaluator
{
public:
    Evaluator(const Statement &s, int first, int last, const Names &names, int radix)
        : m_s(s), m_i(first), m_last(last), m_names(names), m_radix(radix)
    {
    }

    Value all()
    {
        Value v = orLevel();
        if (m_i != m_last)
            v.ok = false;
        return v;
    }

private:
    // Nesting a line may hold: deeper is not a program, and the model gives up rather than the stack.
    static constexpr int MostNesting = 64;
    struct Deeper
    {
        explicit Deeper(Evaluator &e) : evaluator(e) { ++evaluator.m_depth; }
        ~Deeper() { --evaluator.m_depth; }
        bool tooDeep() const { return evaluator.m_depth > MostNesting; }
        Evaluator &evaluator;
    };

    bool atEnd() const { return m_i >= m_last; }
    QStringView peek(int ahead = 0) const { return m_i + ahead < m_last ? m_s.text(m_i + ahead) : QStringView(); }
    TokenKind kindAt(int ahead = 0) const { return m_s.tokens[std::size_t(m_i + ahead)].kind; }
    bool accept(QStringView word)
    {
        if (!atEnd() && peek() == word) {
            ++m_i;
            return true;
        }
        return false;
    }

    // Numbers only: both sides plain numbers, the result unknown if either is.
    static Value arithmetic(const Value &a, const Value &b, qint64 (*op)(qint64, qint64, bool &))
    {
        if (!a.ok || !b.ok || !a.isPlainNumber() || !b.isPlainNumber())
            return failed();
        Value v;
        v.known = a.known && b.known;
        if (v.known) {
            bool fine = true;
            v.number = op(a.number, b.number, fine);
            if (!fine)
                return failed();
        }
        return v;
    }

    Value orLevel()
    {
        const Deeper deeper(*this);
        if (deeper.tooDeep())
            return failed();
        Value v = andLevel();
        for (;;) {
            if (accept(u"OR"))
                v = arithmetic(v, andLevel(), [](qint64 a, qint64 b, bool &) { return a | b; });
            else if (accept(u"XOR"))
                v = arithmetic(v, andLevel(), [](qint64 a, qint64 b, bool &) { return a ^ b; });
            else
                return v;
        }
    }
    Value andLevel()
    {
        Value v = notLevel();
        while (accept(u"AND"))
            v = arithmetic(v, notLevel(), [](qint64 a, qint64 b, bool &) { return a & b; });
        return v;
    }
    Value notLevel()
    {
        const Deeper deeper(*this);
        if (deeper.tooDeep())
            return failed();
        if (accept(u"NOT")) {
            Value v = notLevel();
            // MASM's NOT complements all the bits of its arithmetic; the range check sees the result as negative.
            return arithmetic(v, Value(), [](qint64 a, qint64, bool &) { return ~a; });
        }
        return relationLevel();
    }
    Value relationLevel()
    {
        Value v = addLevel();
        static constexpr std::array<const char16_t *, 6> Relations = {u"EQ", u"NE", u"LT", u"LE", u"GT", u"GE"};
        for (;;) {
            int which = -1;
            for (int k = 0; k < 6; ++k)
                if (!atEnd() && peek() == QStringView(Relations[std::size_t(k)]))
                    which = k;
            if (which < 0)
                return v;
            ++m_i;
            const Value w = addLevel();
            Value r = arithmetic(v, w, [](qint64, qint64, bool &) { return qint64(0); });
            if (r.ok && r.known) {
                const qint64 a = v.number, b = w.number;
                const bool truth = which == 0   ? a == b
                                   : which == 1 ? a != b
                                   : which == 2 ? a < b
                                   : which == 3 ? a <= b
                                   : which == 4 ? a > b
                                                : a >= b;
                // MASM's true is all bits set.
                r.number = truth ? -1 : 0;
            }
            v = r;
        }
    }
    Value addLevel()
    {
        Value v = mulLevel();
        for (;;) {
            if (accept(u"+"))
                v = sum(v, mulLevel());
            else if (accept(u"-"))
                v = difference(v, mulLevel());
            else
                return v;
        }
    }
    static Value sum(const Value &a, const Value &b)
    {
        if (!a.ok || !b.ok || (a.variable && b.variable) || (a.ptrSize && b.ptrSize) ||
            (a.relocatable && b.relocatable) || a.regCount + b.regCount > 3 || (a.code && b.code) ||
            (a.segment != Reg::None && b.segment != Reg::None))
            return failed();
        Value v = a;
        v.known = a.known && b.known;
        v.number = a.number + b.number;
        for (int k = 0; k < b.regCount; ++k)
            v.regs[std::size_t(v.regCount++)] = b.regs[std::size_t(k)];
        v.scaled = a.scaled || b.scaled;
        v.bracket = a.bracket || b.bracket;
        v.variable = a.variable || b.variable;
        v.variableSize = a.variableSize ? a.variableSize : b.variableSize;
        v.relocatable = a.relocatable || b.relocatable;
        v.code = a.code || b.code;
        v.far = a.far || b.far;
        v.codeToken = a.codeToken >= 0 ? a.codeToken : b.codeToken;
        v.ptrSize = a.ptrSize ? a.ptrSize : b.ptrSize;
        v.ptrFar = a.ptrFar || b.ptrFar;
        v.segment = a.segment != Reg::None ? a.segment : b.segment;
        v.register386 = a.register386 != Reg::None ? a.register386 : b.register386;
        return v;
    }
    static Value difference(const Value &a, const Value &b)
    {
        if (!a.ok || !b.ok || b.regCount || b.bracket || b.ptrSize || b.segment != Reg::None)
            return failed();
        if (b.relocatable || b.variable || b.code) {
            // The distance between two places of the program: a number the model does not work out.
            if (!(a.relocatable || a.variable || a.code) || a.regCount || a.bracket)
                return failed();
            Value v;
            v.known = false;
            return v;
        }
        Value negative = b;
        negative.number = -b.number;
        return sum(a, negative);
    }
    Value mulLevel()
    {
        Value v = unaryLevel();
        for (;;) {
            if (accept(u"*")) {
                const Value w = unaryLevel();
                // An index register times a number: a scaled index, which only the 80386's addresses have.
                if (v.ok && w.ok &&
                    ((v.regCount == 1 && w.isPlainNumber()) || (w.regCount == 1 && v.isPlainNumber()))) {
                    Value r = v.regCount ? v : w;
                    r.scaled = true;
                    v = r;
                    continue;
                }
                v = arithmetic(v, w, [](qint64 a, qint64 b, bool &) { return a * b; });
            } else if (accept(u"/")) {
                v = arithmetic(v, unaryLevel(), [](qint64 a, qint64 b, bool &fine) {
                    fine = b != 0;
                    return fine ? a / b : 0;
                });
            } else if (accept(u"MOD")) {
                v = arithmetic(v, unaryLevel(), [](qint64 a, qint64 b, bool &fine) {
                    fine = b != 0;
                    return fine ? a % b : 0;
                });
            } else if (accept(u"SHL")) {
                v = arithmetic(v, unaryLevel(), [](qint64 a, qint64 b, bool &fine) {
                    fine = b >= 0 && b < 63;
                    return fine ? qint64(quint64(a) << b) : 0;
                });
            } else if (accept(u"SHR")) {
                v = arithmetic(v, unaryLevel(), [](qint64 a, qint64 b, bool &fine) {
                    fine = b >= 0 && b < 63;
                    return fine ? a >> b : 0;
                });
            } else {
                return v;
            }
        }
    }
    Value unaryLevel()
    {
        const Deeper deeper(*this);
        if (deeper.tooDeep())
            return failed();
        if (accept(u"-")) {
            Value v = unaryLevel();
            return arithmetic(v, Value(), [](qint64 a, qint64, bool &) { return -a; });
        }
        if (accept(u"+"))
            return unaryLevel();
        if (accept(u"HIGH"))
            return arithmetic(unaryLevel(), Value(), [](qint64 a, qint64, bool &) { return (a >> 8) & 0xFF; });
        if (accept(u"LOW"))
            return arithmetic(unaryLevel(), Value(), [](qint64 a, qint64, bool &) { return a & 0xFF; });
        return ptrLevel();
    }
    Value ptrLevel()
    {
        const Deeper deeper(*this);
        if (deeper.tooDeep())
            return failed();
        if (accept(u"OFFSET")) {
            Value v = ptrLevel();
            if (!v.ok || v.regCount || v.bracket)
                return failed();
            if (v.isPlainNumber())
                return v;
            Value r;
            r.known = false;
            r.relocatable = true;
            return r;
        }
        if (accept(u"SEG")) {
            Value v = ptrLevel();
            if (!v.ok || v.regCount || v.bracket || v.isPlainNumber())
                return failed();
            Value r;
            r.known = false;
            r.relocatable = true;
            return r;
        }
        if (accept(u"SHORT")) {
            Value v = ptrLevel();
            v.isShort = true;
            return v;
        }
        if (peek() == u"TYPE" || peek() == u"LENGTH" || peek() == u"SIZE") {
            const QStringView op = peek();
            ++m_i;
            if (atEnd() || kindAt() != TokenKind::Word)
                return failed();
            const std::optional<NameFacts> facts = m_names.find(peek());
            ++m_i;
            if (!facts || facts->kind != NameFacts::Kind::Variable)
                return failed();
            Value r;
            if (op == u"TYPE")
                r.number = facts->size;
            else if (!facts->length)
                r.known = false;
            else
                r.number = op == u"LENGTH" ? *facts->length : *facts->length * facts->size;
            return r;
        }
        // BYTE PTR …, FAR PTR …
        if (!atEnd() && m_i + 1 < m_last && m_s.text(m_i + 1) == u"PTR") {
            const QStringView type = peek();
            const int size = typeSize(type);
            const bool isFar = type == u"FAR";
            if (!size && !isFar && type != u"NEAR")
                return failed();
            m_i += 2;
            Value v = ptrLevel();
            if (!v.ok || v.ptrSize || v.ptrFar)
                return failed();
            v.ptrSize = size;
            v.ptrFar = isFar;
            return v;
        }
        return segmentLevel();
    }
    Value segmentLevel()
    {
        if (!atEnd() && kindAt() == TokenKind::Word && m_i + 1 < m_last && kindAt(1) == TokenKind::Colon) {
            const std::optional<Reg> reg = registerNamed(peek());
            if (!reg || !isSegmentRegister(*reg))
                return failed();
            m_i += 2;
            Value v = ptrLevel();
            if (!v.ok || v.segment != Reg::None)
                return failed();
            v.segment = *reg;
            if (isRegisterOf386(*reg))
                v.register386 = *reg;
            return v;
        }
        return postfix();
    }
    // A primary followed by any number of [ … ]: X[SI], [BX][SI].
    Value postfix()
    {
        Value v = primary();
        while (v.ok && !atEnd() && peek() == u"[") {
            Value inner = bracket();
            v = sum(v, inner);
        }
        return v;
    }
    Value bracket()
    {
        ++m_i; // [
        Value v = orLevel();
        if (!accept(u"]"))
            return failed();
        v.bracket = true;
        return v;
    }
    Value primary()
    {
        if (atEnd())
            return failed();
        const QStringView word = peek();
        const TokenKind kind = kindAt();
        if (kind == TokenKind::String) {
            ++m_i;
            return string(word);
        }
        if (word == u"(") {
            ++m_i;
            Value v = orLevel();
            if (!accept(u")"))
                return failed();
            return v;
        }
        if (word == u"[")
            return bracket();
        if (kind != TokenKind::Word)
            return failed();
        ++m_i;
        if (word.front().isDigit()) {
            const std::optional<qint64> number = parseNumber(word, m_radix);
            if (!number)
                return failed();
            Value v;
            v.number = *number;
            return v;
        }
        if (const std::optional<Reg> reg = registerNamed(word)) {
            Value v;
            v.regs[0] = *reg;
            v.regCount = 1;
            if (isRegisterOf386(*reg))
                v.register386 = *reg;
            return v;
        }
        if (word == u"$") {
            Value v;
            v.known = false;
            v.relocatable = true;
            return v;
        }
        const std::optional<NameFacts> facts = m_names.find(word);
        if (!facts)
            return failed();
        Value v;
        switch (facts->kind) {
        case NameFacts::Kind::Constant:
            v.known = facts->value.has_value();
            v.number = facts->value.value_or(0);
            return v;
        case NameFacts::Kind::Variable:
            v.known = false;
            v.variable = true;
            v.variableSize = facts->size;
            return v;
        case NameFacts::Kind::Code:
            v.known = false;
            v.code = true;
            v.far = facts->far;
            v.codeToken = m_i - 1;
            return v;
        case NameFacts::Kind::Segment:
            v.known = false;
            v.relocatable = true;
            return v;
        case NameFacts::Kind::Uncertain:
            break;
        }
        return failed();
    }
    // 'A' is 41H, 'AB' 4142H: the characters as a number, the first the highest byte.
    static Value string(QStringView quoted)
    {
        if (quoted.size() < 2 || quoted.back() != quoted.front())
            return failed();
        const QChar quote = quoted.front();
        QString characters;
        for (qsizetype k = 1; k + 1 < quoted.size(); ++k) {
            characters += quoted[k];
            if (quoted[k] == quote)
                ++k; // a doubled quote
        }
        if (characters.isEmpty() || characters.size() > 4)
            return failed();
        Value v;
        for (const QChar c : characters) {
            if (c.unicode() > 0xFF)
                return failed();
            v.number = (v.number << 8) | c.unicode();
        }
        return v;
    }

    const Statement &m_s;
    int m_i;
    int m_last;
    const Names &m_names;
    int m_radix;
    int m_depth = 0;
};

} // namespace

std::optional<Reg> registerNamed(QStringView upper)
{
    if (upper.size() < 2 || upper.size() > 3)
        return std::nullopt;
    for (std::size_t k = 1; k < RegisterNames.size(); ++k)
        if (upper == QStringView(RegisterNames[k]))
            return Reg(k);
    if (upper == u"EDI")
        return Reg::EDI;
    // CR0 … CR4, DR0 … DR7, TR3 … TR7.
    if (upper.size() == 3 && upper[1] == u'R' && upper[2].isDigit() &&
        (upper[0] == u'C' || upper[0] == u'D' || upper[0] == u'T'))
        return Reg::System;
    return std::nullopt;
}

QString registerName(Reg reg)
{
    if (reg == Reg::EDI)
        return QStringLiteral("EDI");
    if (reg == Reg::System)
        return QStringLiteral("CR0");
    return QString::fromUtf16(RegisterNames[std::size_t(reg)]);
}

int registerSize(Reg r)
{
    if (isByteRegister(r))
        return 1;
    if (isWordRegister(r) || isSegmentRegister(r))
        return 2;
    if (r >= Reg::EAX && r <= Reg::EDI)
        return 4;
    return 0;
}

std::optional<qint64> parseNumber(QStringView upper, int radix)
{
    if (upper.isEmpty() || !upper.front().isDigit())
        return std::nullopt;
    QStringView digits = upper;
    int base = radix;
    const QChar last = upper.back();
    // With a radix above 10, B and D are digits (MASM reads 101B as hexadecimal under .RADIX 16).
    if (last == u'H') {
        base = 16;
        digits.chop(1);
    } else if (last == u'O' || last == u'Q') {
        base = 8;
        digits.chop(1);
    } else if (last == u'T' || (last == u'D' && radix <= 10)) {
        base = 10;
        digits.chop(1);
    } else if (last == u'Y' || (last == u'B' && radix <= 10)) {
        base = 2;
        digits.chop(1);
    }
    if (digits.isEmpty() || digits.size() > 20)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
        if (value > 0xFFFFFFFFFFFFull)
            return std::nullopt;
    }
    return qint64(value);
}

int elementSize(QStringView d)
{
    if (d == u"DB" || d == u"BYTE" || d == u"SBYTE")
        return 1;
    if (d == u"DW" || d == u"WORD" || d == u"SWORD")
        return 2;
    if (d == u"DD" || d == u"DWORD" || d == u"SDWORD")
        return 4;
    if (d == u"DF" || d == u"DP" || d == u"FWORD")
        return 6;
    if (d == u"DQ" || d == u"QWORD")
        return 8;
    if (d == u"DT" || d == u"TBYTE")
        return 10;
    return 0;
}

int typeSize(QStringView t)
{
    if (t.startsWith(u'D') && t.size() == 2)
        return 0; // DB … are directives, not types
    return elementSize(t);
}

Operand evaluateOperand(const Statement &s, int first, int last, const Names &names, int radix)
{
    Operand o;
    if (first >= last)
        return o;
    o.start = s.tokens[std::size_t(first)].start;
    o.end = s.tokens[std::size_t(last - 1)].end;
    const Value v = Evaluator(s, first, last, names, radix).all();
    o.register386 = v.register386;
    if (!v.ok)
        return o;
    o.segment = v.segment;
    o.isShort = v.isShort;
    // A register alone.
    if (v.regCount == 1 && !v.bracket && !v.scaled && !v.variable && !v.relocatable && !v.code && v.known &&
        v.number == 0 && !v.ptrSize && v.segment == Reg::None) {
        o.kind = Operand::Kind::Register;
        o.reg = v.regs[0];
        o.size = registerSize(o.reg);
        return o;
    }
    if (v.bracket || v.variable) {
        o.kind = Operand::Kind::Memory;
        o.size = v.ptrSize ? v.ptrSize : v.variableSize;
        o.scaled = v.scaled;
        o.direct = v.regCount == 0;
        // A variable's offset, OFFSET or a constant the model did not work out leave the displacement unknown.
        if (v.known && !v.variable && !v.relocatable)
            o.displacement = v.number;
        // The 8086 adds at most one base (BX, BP) and one index (SI, DI).
        for (int k = 0; k < v.regCount; ++k) {
            const Reg r = v.regs[std::size_t(k)];
            if (r == Reg::BX || r == Reg::BP) {
                if (o.base != Reg::None)
                    o.tooManyRegisters = true;
                o.base = r;
            } else if (r == Reg::SI || r == Reg::DI) {
                if (o.index != Reg::None)
                    o.tooManyRegisters = true;
                o.index = r;
            } else if (o.badRegister == Reg::None) {
                o.badRegister = r;
            }
        }
        return o;
    }
    if (v.regCount || v.scaled)
        return o; // registers in arithmetic outside brackets: not an operand the model reads
    if (v.code && !v.relocatable) {
        o.kind = Operand::Kind::Code;
        o.far = v.far || v.ptrFar;
        if (v.codeToken >= 0 && v.known == false && last - first <= 3)
            o.codeName = s.text(v.codeToken);
        return o;
    }
    if (v.ptrSize || v.ptrFar)
        return o;
    o.kind = Operand::Kind::Immediate;
    o.relocatable = v.relocatable || v.code;
    if (v.known && !o.relocatable)
        o.value = v.number;
    return o;
}

std::optional<qint64> evaluateConstant(const Statement &s, int first, int last, const Names &names, int radix)
{
    const Value v = Evaluator(s, first, last, names, radix).all();
    if (!v.ok || !v.known || !v.isPlainNumber() || v.ptrSize || v.segment != Reg::None || v.isShort)
        return std::nullopt;
    return v.number;
}

namespace {

// Bytes of the data items over tokens [first, last): items split at commas; `count DUP (items)`; strings.
std::optional<qint64> itemsSize(const Statement &s, int first, int last, int element, const Names &names, int radix,
                                std::optional<qint64> *firstLength, int nesting = 0)
{
    if (nesting > 16)
        return std::nullopt;
    qint64 total = 0;
    int start = first;
    int depth = 0;
    bool firstItem = true;
    for (int k = first; k <= last; ++k) {
        if (k < last) {
            const QStringView t = s.text(k);
            if (t == u"(" || t == u"<" || t == u"[")
                ++depth;
            else if (t == u")" || t == u">" || t == u"]")
                --depth;
            if (depth > 0 || t != u",")
                continue;
        }
        if (start >= k)
            return std::nullopt;
        // One item over [start, k).
        int dup = -1;
        for (int j = start; j < k; ++j)
            if (s.tokens[std::size_t(j)].kind == TokenKind::Word && s.text(j) == u"DUP") {
                dup = j;
                break;
            }
        qint64 bytes = 0;
        if (dup >= 0) {
            const std::optional<qint64> count = evaluateConstant(s, start, dup, names, radix);
            if (!count || *count < 0 || dup + 1 >= k || s.text(dup + 1) != u"(" || s.text(k - 1) != u")")
                return std::nullopt;
            const std::optional<qint64> inner =
                itemsSize(s, dup + 2, k - 1, element, names, radix, nullptr, nesting + 1);
            if (!inner)
                return std::nullopt;
            bytes = *count * *inner;
            if (firstItem && firstLength)
                *firstLength = *count;
        } else if (k - start == 1 && s.tokens[std::size_t(start)].kind == TokenKind::String && element == 1) {
            // A string in DB: one byte a character, a doubled quote one.
            const QStringView quoted = s.text(start);
            if (quoted.size() < 2 || quoted.back() != quoted.front())
                return std::nullopt;
            for (qsizetype c = 1; c + 1 < quoted.size(); ++c) {
                ++bytes;
                if (quoted[c] == quoted.front())
                    ++c;
            }
            if (firstItem && firstLength)
                *firstLength = 1;
        } else {
            bytes = element;
            if (firstItem && firstLength)
                *firstLength = 1;
        }
        total += bytes;
        if (total > 0xFFFFF)
            return std::nullopt;
        firstItem = false;
        start = k + 1;
    }
    return total;
}

} // namespace

DataSize dataSize(const Statement &s, int element, const Names &names, int radix)
{
    DataSize size;
    if (s.head < 0 || element == 0)
        return size;
    const int first = s.head + 1;
    const int last = int(s.tokens.size());
    if (first >= last)
        return size;
    size.bytes = itemsSize(s, first, last, element, names, radix, &size.length);
    return size;
}

} // namespace Masm
