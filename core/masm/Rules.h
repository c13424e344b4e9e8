// The rules of what the processor in force cannot execute: the instructions each processor brought, the 8086's
// operand forms, each rule's stable code and Chinese message, its example rows, and the bytes an instruction takes.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include "core/masm/Check.h"
#include "core/masm/Line.h"
#include "core/masm/Operand.h"

namespace Masm {

// Processors as the directives .8086, .186, .286, .386, .486, .586, .686 name them.
enum class Cpu : quint8 { I8086, I186, I286, I386, I486, I586, I686 };
QString cpuName(Cpu cpu);

// The operand forms a mnemonic takes, for the rules and for its size.
enum class Form : quint8 {
    Plain,      // no operands checked (CLC, AAA, MOVSB …; and the later processors' instructions)
    Move,       // MOV
    Arithmetic, // ADD ADC SUB SBB CMP AND OR XOR TEST
    Unary,      // INC DEC NEG NOT
    Multiply,   // MUL IMUL DIV IDIV
    Shift,      // SHL SAL SHR SAR ROL ROR RCL RCR
    Exchange,   // XCHG
    Push,
    Pop,
    Address, // LEA LDS LES
    In,
    Out,
    Interrupt, // INT
    ShortJump, // Jcc, LOOP…, JCXZ: the target within -128..+127 bytes
    Jump,      // JMP
    Call,
    Return, // RET RETN RETF
    String, // MOVS CMPS SCAS LODS STOS with operands
    Escape, // ESC
    Prefix, // REP…, LOCK written alone
};

struct InstructionInfo
{
    const char16_t *mnemonic;
    Cpu cpu;
    Form form;
    // The fewest bytes any encoding of it takes on the 8086, prefixes excluded; 0 for the later processors'.
    quint8 fewestBytes;
    // An 80286 instruction of protected mode, that MASM allows only after .286P/.386P.
    bool privileged = false;
};

// The instruction of that (upper-case) mnemonic, of any processor the model knows; nothing for other words.
const InstructionInfo *instructionInfo(QStringView upper);

// The processor in force and what it depends on, carried from line to line.
struct Processor
{
    Cpu cpu = Cpu::I8086;
    bool privileged = false;
    // An INCLUDE, or a processor directive in a conditional block, leaves the processor unknown: silence.
    bool known = true;
};

// A line checked: its findings, and the fewest bytes it assembles to on the 8086 if the model knows them.
struct LineCheck
{
    std::vector<Diagnostic> diagnostics;
    std::optional<qint64> fewestBytes;
    // A short jump's target, for the distance check the document makes.
    QStringView target;
};

// Checks an instruction line under the processor in force. The line's number is set by the caller.
LineCheck checkInstruction(const Statement &statement, const Processor &processor, const Names &names, int radix);

// The finding for a short jump whose target lies `distance` bytes from the next instruction, if out of reach.
std::optional<Diagnostic> jumpOutOfRange(const Statement &statement, qint64 distance);

// One example row of a rule: a MASM line, the same in nasm's syntax, and the rule's code (empty: legal). The nasm
// text is empty where the rule is stricter than nasm (the rule's comment says why).
struct RuleExample
{
    const char *masm;
    const char *nasm;
    const char *code;
};
const std::vector<RuleExample> &ruleExamples();

// The codes of all the rules.
std::vector<QString> ruleCodes();

} // namespace Masm
