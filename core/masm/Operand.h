// What one operand of a MASM line stands for: a register, an immediate and its value, a memory operand with its
// address registers and size, or a place in the code; read with the program's names.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include "core/masm/Line.h"

namespace Masm {

// The registers, in groups: 8-bit, 16-bit general, segment (the 8086's four, then the 80386's two), 32-bit general,
// and the 80386's control, debug and test registers.
enum class Reg : quint8 {
    None,
    AL,
    CL,
    DL,
    BL,
    AH,
    CH,
    DH,
    BH,
    AX,
    CX,
    DX,
    BX,
    SP,
    BP,
    SI,
    DI,
    ES,
    CS,
    SS,
    DS,
    FS,
    GS,
    EAX,
    ECX,
    EDX,
    EBX,
    ESP,
    EBP,
    ESI,
    EDI,
    System, // CR0 … CR4, DR0 … DR7, TR3 … TR7
};

std::optional<Reg> registerNamed(QStringView upper);
QString registerName(Reg reg);
// Bytes: 1, 2 or 4; 0 for the system registers.
int registerSize(Reg reg);
inline bool isByteRegister(Reg r)
{
    return r >= Reg::AL && r <= Reg::BH;
}
inline bool isWordRegister(Reg r)
{
    return r >= Reg::AX && r <= Reg::DI;
}
inline bool isSegmentRegister(Reg r)
{
    return r >= Reg::ES && r <= Reg::GS;
}
inline bool isGeneralRegister(Reg r)
{
    return (r >= Reg::AL && r <= Reg::DI) || (r >= Reg::EAX && r <= Reg::EDI);
}
// Whether the register came with the 80386: FS, GS, the 32-bit and the system registers.
inline bool isRegisterOf386(Reg r)
{
    return r == Reg::FS || r == Reg::GS || r >= Reg::EAX;
}

// What the program says a name is, as far as the model knows it for certain.
struct NameFacts
{
    enum class Kind : quint8 {
        Variable,  // DB, DW, DD … or LABEL BYTE/WORD/DWORD: memory of a size
        Code,      // a label, LABEL NEAR/FAR, a procedure
        Segment,   // a segment or group: its value is a paragraph address
        Constant,  // EQU or = with a number
        Uncertain, // defined more than once, in a conditional block, a text EQU, a macro, a structure …
    };
    Kind kind = Kind::Uncertain;
    // Variable: bytes of one element (1, 2, 4, 6, 8, 10); Code: 0.
    int size = 0;
    bool far = false;
    // Variable: LENGTH (the first initializer's DUP count, else 1), when known.
    std::optional<qint64> length;
    // Constant: its value, when the model could work it out.
    std::optional<qint64> value;
};

// The program's names, as the checker keeps them.
class Names
{
public:
    virtual ~Names() = default;
    // Nothing if the program defines no such name.
    virtual std::optional<NameFacts> find(QStringView upper) const = 0;
};

struct Operand
{
    enum class Kind : quint8 {
        Unknown,   // not understood (an unknown name, an expression the model cannot follow)
        Register,  // a register alone
        Immediate, // a constant, OFFSET x, SEG x
        Memory,    // brackets, or a variable
        Code,      // a label or procedure named alone (a jump's target)
    };
    Kind kind = Kind::Unknown;
    // The operand's text in the line.
    qint32 start = 0;
    qint32 end = 0;
    Reg reg = Reg::None;
    // Bytes: a register's, PTR's or the variable's type; 0 where nothing gives it.
    int size = 0;
    // Immediate: its value, unless it is an address (OFFSET, SEG, a segment's name) or not worked out.
    std::optional<qint64> value;
    bool relocatable = false;
    // Memory: the registers of the address, the displacement, a segment override.
    Reg base = Reg::None;
    Reg index = Reg::None;
    // A register the 8086 cannot address with (AX, SP, a second base …), or a scaled one.
    Reg badRegister = Reg::None;
    bool scaled = false;
    bool tooManyRegisters = false;
    bool direct = false; // no register: a variable or [number]
    // Known only for a number: a variable's offset is the assembler's.
    std::optional<qint64> displacement;
    Reg segment = Reg::None;
    // Code: SHORT, FAR PTR, NEAR PTR; the name as written in upper case.
    bool isShort = false;
    bool far = false;
    QStringView codeName;
    // Registers of the 80386 met anywhere in the operand (FS:, EAX in an address).
    Reg register386 = Reg::None;
};

// The operand over tokens [first, last) of the statement.
Operand evaluateOperand(const Statement &statement, int first, int last, const Names &names, int radix);

// The value of a constant expression over tokens [first, last), if the model can work it out.
std::optional<qint64> evaluateConstant(const Statement &statement, int first, int last, const Names &names, int radix);

// The bytes a data definition's operands take (DB, DW, DD, DQ, DT with the element size), DUP and strings
// included, if the model can count them; and LENGTH of the first initializer.
struct DataSize
{
    std::optional<qint64> bytes;
    std::optional<qint64> length;
};
DataSize dataSize(const Statement &statement, int elementSize, const Names &names, int radix);

// The element size a data directive or LABEL type gives (DB 1, DW 2, DD 4 …; BYTE 1 …), 0 if none.
int elementSize(QStringView upperDirective);
int typeSize(QStringView upperType);

// A MASM number (0FFH, 101B, 17O, 17Q, 123D, 42) in the radix in force.
std::optional<qint64> parseNumber(QStringView upper, int radix);

} // namespace Masm
