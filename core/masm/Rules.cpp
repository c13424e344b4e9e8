// The rules of what the processor in force cannot execute: the instructions each processor brought, the 8086's
// operand forms, each rule's stable code and Chinese message, its example rows, and the bytes an instruction takes.
//
// Where a message quotes a fact, the comment beside the rule names what it was checked against: the entries'
// texts (resources/instructions.txt, "TextN"), Debian's nasm 2.16 at `cpu 8086` (tst_masm assembles every example
// row), or the processor's documentation.
#include "core/masm/Rules.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace Masm {

namespace {

using F = Form;
using C = Cpu;

// Every mnemonic the model knows, of every processor up to the Pentium. The later processors' instructions are
// checked for the processor alone. The first processor of each was checked with nasm (accepted at `cpu N`,
// refused at the level before); CMPXCHG, CPUID and RSM are left out because nasm and Intel's documents disagree on
// where they came.
// clang-format off
constexpr InstructionInfo Instructions[] = {
    {u"AAA", C::I8086, F::Plain, 1}, {u"AAD", C::I8086, F::Plain, 2}, {u"AAM", C::I8086, F::Plain, 2},
    {u"AAS", C::I8086, F::Plain, 1}, {u"ADC", C::I8086, F::Arithmetic, 2}, {u"ADD", C::I8086, F::Arithmetic, 2},
    {u"AND", C::I8086, F::Arithmetic, 2}, {u"CALL", C::I8086, F::Call, 2}, {u"CBW", C::I8086, F::Plain, 1},
    {u"CLC", C::I8086, F::Plain, 1}, {u"CLD", C::I8086, F::Plain, 1}, {u"CLI", C::I8086, F::Plain, 1},
    {u"CMC", C::I8086, F::Plain, 1}, {u"CMP", C::I8086, F::Arithmetic, 2}, {u"CMPS", C::I8086, F::String, 1},
    {u"CMPSB", C::I8086, F::Plain, 1}, {u"CMPSW", C::I8086, F::Plain, 1}, {u"CWD", C::I8086, F::Plain, 1},
    {u"DAA", C::I8086, F::Plain, 1}, {u"DAS", C::I8086, F::Plain, 1}, {u"DEC", C::I8086, F::Unary, 1},
    {u"DIV", C::I8086, F::Multiply, 2}, {u"ESC", C::I8086, F::Escape, 2}, {u"HLT", C::I8086, F::Plain, 1},
    {u"IDIV", C::I8086, F::Multiply, 2}, {u"IMUL", C::I8086, F::Multiply, 2}, {u"IN", C::I8086, F::In, 1},
    {u"INC", C::I8086, F::Unary, 1}, {u"INT", C::I8086, F::Interrupt, 1}, {u"INTO", C::I8086, F::Plain, 1},
    {u"IRET", C::I8086, F::Plain, 1}, {u"JA", C::I8086, F::ShortJump, 2}, {u"JAE", C::I8086, F::ShortJump, 2},
    {u"JB", C::I8086, F::ShortJump, 2}, {u"JBE", C::I8086, F::ShortJump, 2}, {u"JC", C::I8086, F::ShortJump, 2},
    {u"JCXZ", C::I8086, F::ShortJump, 2}, {u"JE", C::I8086, F::ShortJump, 2}, {u"JG", C::I8086, F::ShortJump, 2},
    {u"JGE", C::I8086, F::ShortJump, 2}, {u"JL", C::I8086, F::ShortJump, 2}, {u"JLE", C::I8086, F::ShortJump, 2},
    {u"JMP", C::I8086, F::Jump, 2}, {u"JNA", C::I8086, F::ShortJump, 2}, {u"JNAE", C::I8086, F::ShortJump, 2},
    {u"JNB", C::I8086, F::ShortJump, 2}, {u"JNBE", C::I8086, F::ShortJump, 2}, {u"JNC", C::I8086, F::ShortJump, 2},
    {u"JNE", C::I8086, F::ShortJump, 2}, {u"JNG", C::I8086, F::ShortJump, 2}, {u"JNGE", C::I8086, F::ShortJump, 2},
    {u"JNL", C::I8086, F::ShortJump, 2}, {u"JNLE", C::I8086, F::ShortJump, 2}, {u"JNO", C::I8086, F::ShortJump, 2},
    {u"JNP", C::I8086, F::ShortJump, 2}, {u"JNS", C::I8086, F::ShortJump, 2}, {u"JNZ", C::I8086, F::ShortJump, 2},
    {u"JO", C::I8086, F::ShortJump, 2}, {u"JP", C::I8086, F::ShortJump, 2}, {u"JPE", C::I8086, F::ShortJump, 2},
    {u"JPO", C::I8086, F::ShortJump, 2}, {u"JS", C::I8086, F::ShortJump, 2}, {u"JZ", C::I8086, F::ShortJump, 2},
    {u"LAHF", C::I8086, F::Plain, 1}, {u"LDS", C::I8086, F::Address, 2}, {u"LEA", C::I8086, F::Address, 2},
    {u"LES", C::I8086, F::Address, 2}, {u"LOCK", C::I8086, F::Prefix, 1}, {u"LODS", C::I8086, F::String, 1},
    {u"LODSB", C::I8086, F::Plain, 1}, {u"LODSW", C::I8086, F::Plain, 1}, {u"LOOP", C::I8086, F::ShortJump, 2},
    {u"LOOPE", C::I8086, F::ShortJump, 2}, {u"LOOPNE", C::I8086, F::ShortJump, 2},
    {u"LOOPNZ", C::I8086, F::ShortJump, 2}, {u"LOOPZ", C::I8086, F::ShortJump, 2}, {u"MOV", C::I8086, F::Move, 2},
    {u"MOVS", C::I8086, F::String, 1}, {u"MOVSB", C::I8086, F::Plain, 1}, {u"MOVSW", C::I8086, F::Plain, 1},
    {u"MUL", C::I8086, F::Multiply, 2}, {u"NEG", C::I8086, F::Unary, 2}, {u"NOP", C::I8086, F::Plain, 1},
    {u"NOT", C::I8086, F::Unary, 2}, {u"OR", C::I8086, F::Arithmetic, 2}, {u"OUT", C::I8086, F::Out, 1},
    {u"POP", C::I8086, F::Pop, 1}, {u"POPF", C::I8086, F::Plain, 1}, {u"PUSH", C::I8086, F::Push, 1},
    {u"PUSHF", C::I8086, F::Plain, 1}, {u"RCL", C::I8086, F::Shift, 2}, {u"RCR", C::I8086, F::Shift, 2},
    {u"REP", C::I8086, F::Prefix, 1}, {u"REPE", C::I8086, F::Prefix, 1}, {u"REPNE", C::I8086, F::Prefix, 1},
    {u"REPNZ", C::I8086, F::Prefix, 1}, {u"REPZ", C::I8086, F::Prefix, 1}, {u"RET", C::I8086, F::Return, 1},
    {u"RETF", C::I8086, F::Return, 1}, {u"RETN", C::I8086, F::Return, 1}, {u"ROL", C::I8086, F::Shift, 2},
    {u"ROR", C::I8086, F::Shift, 2}, {u"SAHF", C::I8086, F::Plain, 1}, {u"SAL", C::I8086, F::Shift, 2},
    {u"SAR", C::I8086, F::Shift, 2}, {u"SBB", C::I8086, F::Arithmetic, 2}, {u"SCAS", C::I8086, F::String, 1},
    {u"SCASB", C::I8086, F::Plain, 1}, {u"SCASW", C::I8086, F::Plain, 1}, {u"SHL", C::I8086, F::Shift, 2},
    {u"SHR", C::I8086, F::Shift, 2}, {u"STC", C::I8086, F::Plain, 1}, {u"STD", C::I8086, F::Plain, 1},
    {u"STI", C::I8086, F::Plain, 1}, {u"STOS", C::I8086, F::String, 1}, {u"STOSB", C::I8086, F::Plain, 1},
    {u"STOSW", C::I8086, F::Plain, 1}, {u"SUB", C::I8086, F::Arithmetic, 2}, {u"TEST", C::I8086, F::Arithmetic, 2},
    {u"WAIT", C::I8086, F::Plain, 1}, {u"XCHG", C::I8086, F::Exchange, 1}, {u"XLAT", C::I8086, F::Plain, 1},
    {u"XLATB", C::I8086, F::Plain, 1}, {u"XOR", C::I8086, F::Arithmetic, 2},
    // 80186
    {u"BOUND", C::I186, F::Plain, 0}, {u"ENTER", C::I186, F::Plain, 0}, {u"INS", C::I186, F::Plain, 0},
    {u"INSB", C::I186, F::Plain, 0}, {u"INSW", C::I186, F::Plain, 0}, {u"LEAVE", C::I186, F::Plain, 0},
    {u"OUTS", C::I186, F::Plain, 0}, {u"OUTSB", C::I186, F::Plain, 0}, {u"OUTSW", C::I186, F::Plain, 0},
    {u"POPA", C::I186, F::Plain, 0}, {u"PUSHA", C::I186, F::Plain, 0},
    // 80286
    {u"ARPL", C::I286, F::Plain, 0, true}, {u"CLTS", C::I286, F::Plain, 0, true},
    {u"LAR", C::I286, F::Plain, 0, true}, {u"LGDT", C::I286, F::Plain, 0, true},
    {u"LIDT", C::I286, F::Plain, 0, true}, {u"LLDT", C::I286, F::Plain, 0, true},
    {u"LMSW", C::I286, F::Plain, 0, true}, {u"LSL", C::I286, F::Plain, 0, true},
    {u"LTR", C::I286, F::Plain, 0, true}, {u"SGDT", C::I286, F::Plain, 0, true},
    {u"SIDT", C::I286, F::Plain, 0, true}, {u"SLDT", C::I286, F::Plain, 0, true},
    {u"SMSW", C::I286, F::Plain, 0, true}, {u"STR", C::I286, F::Plain, 0, true},
    {u"VERR", C::I286, F::Plain, 0, true}, {u"VERW", C::I286, F::Plain, 0, true},
    // 80386
    {u"BSF", C::I386, F::Plain, 0}, {u"BSR", C::I386, F::Plain, 0}, {u"BT", C::I386, F::Plain, 0},
    {u"BTC", C::I386, F::Plain, 0}, {u"BTR", C::I386, F::Plain, 0}, {u"BTS", C::I386, F::Plain, 0},
    {u"CDQ", C::I386, F::Plain, 0}, {u"CMPSD", C::I386, F::Plain, 0}, {u"CWDE", C::I386, F::Plain, 0},
    {u"INSD", C::I386, F::Plain, 0}, {u"IRETD", C::I386, F::Plain, 0}, {u"JECXZ", C::I386, F::Plain, 0},
    {u"LFS", C::I386, F::Plain, 0}, {u"LGS", C::I386, F::Plain, 0}, {u"LODSD", C::I386, F::Plain, 0},
    {u"LSS", C::I386, F::Plain, 0}, {u"MOVSD", C::I386, F::Plain, 0}, {u"MOVSX", C::I386, F::Plain, 0},
    {u"MOVZX", C::I386, F::Plain, 0}, {u"OUTSD", C::I386, F::Plain, 0}, {u"POPAD", C::I386, F::Plain, 0},
    {u"POPFD", C::I386, F::Plain, 0}, {u"PUSHAD", C::I386, F::Plain, 0}, {u"PUSHFD", C::I386, F::Plain, 0},
    {u"SCASD", C::I386, F::Plain, 0}, {u"SETA", C::I386, F::Plain, 0}, {u"SETAE", C::I386, F::Plain, 0},
    {u"SETB", C::I386, F::Plain, 0}, {u"SETBE", C::I386, F::Plain, 0}, {u"SETC", C::I386, F::Plain, 0},
    {u"SETE", C::I386, F::Plain, 0}, {u"SETG", C::I386, F::Plain, 0}, {u"SETGE", C::I386, F::Plain, 0},
    {u"SETL", C::I386, F::Plain, 0}, {u"SETLE", C::I386, F::Plain, 0}, {u"SETNA", C::I386, F::Plain, 0},
    {u"SETNAE", C::I386, F::Plain, 0}, {u"SETNB", C::I386, F::Plain, 0}, {u"SETNBE", C::I386, F::Plain, 0},
    {u"SETNC", C::I386, F::Plain, 0}, {u"SETNE", C::I386, F::Plain, 0}, {u"SETNG", C::I386, F::Plain, 0},
    {u"SETNGE", C::I386, F::Plain, 0}, {u"SETNL", C::I386, F::Plain, 0}, {u"SETNLE", C::I386, F::Plain, 0},
    {u"SETNO", C::I386, F::Plain, 0}, {u"SETNP", C::I386, F::Plain, 0}, {u"SETNS", C::I386, F::Plain, 0},
    {u"SETNZ", C::I386, F::Plain, 0}, {u"SETO", C::I386, F::Plain, 0}, {u"SETP", C::I386, F::Plain, 0},
    {u"SETPE", C::I386, F::Plain, 0}, {u"SETPO", C::I386, F::Plain, 0}, {u"SETS", C::I386, F::Plain, 0},
    {u"SETZ", C::I386, F::Plain, 0}, {u"SHLD", C::I386, F::Plain, 0}, {u"SHRD", C::I386, F::Plain, 0},
    {u"STOSD", C::I386, F::Plain, 0},
    // 80486
    {u"BSWAP", C::I486, F::Plain, 0}, {u"INVD", C::I486, F::Plain, 0}, {u"INVLPG", C::I486, F::Plain, 0},
    {u"WBINVD", C::I486, F::Plain, 0}, {u"XADD", C::I486, F::Plain, 0},
    // Pentium
    {u"CMPXCHG8B", C::I586, F::Plain, 0}, {u"RDMSR", C::I586, F::Plain, 0}, {u"RDTSC", C::I586, F::Plain, 0},
    {u"WRMSR", C::I586, F::Plain, 0},
};
// clang-format on

// The rules: a stable code and the message, with %1 … for the parts of the line. What each fact was checked
// against is said beside it.
struct Rule
{
    const char *code;
    const char16_t *message;
};

// clang-format off
constexpr Rule Rules[] = {
    // nasm: every instruction of the table refused at `cpu 8086` and accepted from its processor on (tst_masm).
    {"cpu-instruction", u"%1指令从%2起才有,%3没有这条指令."},
    // nasm refuses EAX … and PUSH FS at `cpu 8086` but lets MOV AX,FS through, and takes [EAX] with an
    // address-size prefix: the rule is stricter than nasm there. FS, GS and the 32-bit registers came with the
    // 80386 (Intel's 80386 Programmer's Reference, 2.3; the 8086's registers: the entries' texts throughout).
    {"cpu-register", u"%1从80386起才有,%2没有这个寄存器;8086的通用寄存器只有16位的AX,BX,CX,DX,SP,BP,SI,DI(及AL…BH),段寄存器只有CS,DS,SS,ES四个."},
    // Text8: "8086不能压入字节,也不能压入立即数 … 压入立即数从80186起才有"; nasm: PUSH 5 at cpu 186.
    {"cpu-push-immediate", u"8086不能压入立即数(压入立即数从80186起才有);可先把它送入寄存器再压入,如MOV AX,%1再PUSH AX."},
    // Text78/80/82/84/86: "移位次数为1时直接写1,大于1时须先送入CL … 8086不允许1以外的立即数次数,SHL AX,4这种写法从80186起才有".
    {"cpu-shift-count", u"8086的移位次数只能写1或CL:次数大于1时须先送入CL,如MOV CL,%1再%2 %3,CL;1以外的立即数次数从80186起才有."},
    // Text54: "8086的IMUL只有单操作数形式;IMUL AX,BX,3这类带立即数的形式从80186开始才有"; nasm: IMUL AX,BX needs
    // cpu 386.
    {"cpu-imul-form", u"8086的IMUL只有单操作数形式(如IMUL BL,乘积在AX中);%1"},
    // Text4: "MOV [SI],[DI] ;两个操作数都是存储器操作数 … 用MOV在两个存储器单元间传送数据须经寄存器中转"; Text28, Text6.
    {"memory-to-memory", u"两个操作数不能都是存储器操作数;须经寄存器中转,如先MOV AX,%1,再%2 %3,AX."},
    // Text4: "MOV DS,1000H ;立即数不能直接送段寄存器 … 立即数送段寄存器可借助通用寄存器完成,例如先MOV AX,1000H,再MOV DS,AX".
    {"segment-immediate", u"立即数不能直接送段寄存器;可借助通用寄存器完成,如先MOV AX,%1,再MOV %2,AX."},
    // Text4: "MOV ES,DS ;段寄存器之间不能直接传送"; nasm: MOV AX,DS then MOV ES,AX assembles.
    {"segment-to-segment", u"段寄存器之间不能直接传送;须经通用寄存器中转,如先MOV AX,%1,再MOV %2,AX."},
    // Text4: "MOV CS,AX ;CS不能作目的操作数"; Text10: "PUSH CS合法,POP CS却是非法的;CS只能由远转移,远调用,远返回,中断和
    // IRET等指令改变". Stricter than nasm, which assembles MOV CS,AX (8E C8) and POP CS (0F, the 8086's undocumented
    // opcode) at cpu 8086: the entries and Intel's 8086 documents give no such form.
    {"cs-destination", u"CS不能作目的操作数;CS只能由远转移,远调用,远返回,中断和IRET等指令改变."},
    // Text28: "段寄存器不能参加运算"; Text6: "段寄存器和立即数都不能作操作数" (XCHG); Text32: INC "不能是立即数或段寄存器";
    // Text4: MOV passes a segment register to and from a general register ("MOV DS,AX").
    {"segment-arithmetic", u"%1是段寄存器,不能作%2的操作数(段寄存器不能参加运算);可先用MOV把它送入通用寄存器,如MOV AX,%1."},
    // Text4: "两个操作数的类型必须一致,同为字节或同为字 … MOV AL,BX ;两个操作数的类型不一致"; nasm: mismatch in
    // operand sizes (a MASM variable's type is written BYTE/WORD in the nasm row).
    {"size-mismatch", u"两个操作数的类型不一致(%1是%2,%3是%4);两个操作数须同为字节或同为字."},
    // A byte holds -128..127 or 0..255, a word -32768..32767 or 0..65535: MASM takes either reading. nasm warns
    // (number-overflow, an error in tst_masm's runs) only outside -256..255 and -65536..65535: for -256..-129 and
    // -65536..-32769 the rule is stricter than nasm.
    {"immediate-range", u"立即数%1超出了%2的范围:%3只能容纳%4之间的数."},
    // Text32: "存储器操作数的类型不明确时,须用BYTE PTR或WORD PTR指明,如INC [BX]无法确定是字节还是字,不能汇编";
    // nasm: operation size not specified.
    {"size-unknown", u"存储器操作数的类型不明确,无法确定是字节还是字;须用BYTE PTR或WORD PTR指明,如%1 WORD PTR %2."},
    // Text38/70/74/76: "立即数不能作目的操作数"; Text52: "MUL 10是非法的,须先把乘数送入寄存器"; Text6: XCHG "段寄存器和
    // 立即数都不能作操作数"; Text10: POP "也不能是立即数"; Text32/42/44/72: "不能是立即数或段寄存器".
    {"immediate-operand", u"%1"},
    // The 8086 forms an address from BX or BP, SI or DI and a displacement (its mod r/m byte: BX+SI, BX+DI, BP+SI,
    // BP+DI, SI, DI, BP, BX; Intel's 8086 Family User's Manual, table 4-10); nasm: invalid 16-bit effective address.
    {"address-register", u"%1不能用来寻址;8086只能用BX,BP(基址)和SI,DI(变址)寄存器寻址,如[BX],[BP+SI+2]."},
    {"address-pair", u"%1:8086的地址中至多一个基址寄存器(BX或BP)和一个变址寄存器(SI或DI),如[BX+SI],[BP+DI+4]."},
    // Scaled indexes belong to the 80386's 32-bit addresses (Intel's 80386 Programmer's Reference, 2.5.3.2).
    {"address-scale", u"8086的地址中寄存器不能乘比例因子;比例因子从80386的32位寻址才有.可先用SHL把变址寄存器乘2,再写[BX+SI]这样的地址."},
    // Text162/164: "PORT为8位立即数 … 只能访问0~255 … 端口地址大于255时必须先送入DX … 目的操作数只能是AL或AX,端口地址只能用
    // 立即数或DX给出"; nasm agrees (port 256 as number-overflow).
    {"port-form", u"%1"},
    // Text22: "目的操作数必须是16位通用寄存器,源操作数必须是存储器操作数(LEA BX,AX是非法的)"; Text24/26: LDS/LES "OPD必须是
    // 16位通用寄存器,不能是段寄存器". nasm takes LEA AX,5 (as LEA AX,[5]): stricter than nasm there.
    {"address-operand", u"%1"},
    // Text8: "操作数必须是16位的字 … 8086不能压入字节"; Text10: "POP AL这样的字节操作数也是非法的".
    {"stack-byte", u"%1的操作数必须是16位的字,不能是字节;如%1 %2."},
    // Text168: "n为中断类型号,是0~255(00H~0FFH)的8位立即数"; nasm: number-overflow.
    {"interrupt-number", u"中断类型号%1超出范围:INT n的n是0~255(00H~0FFH)的8位立即数."},
    // Text116/118/120: "只能短转移:目标在下一条指令地址的-128..+127字节范围内;目标较远时,可用相反条件的转移指令跳过一条JMP
    // 指令"; Text128/130: LOOP "只能短转移,目标在-128..+127字节范围内"; nasm: short jump is out of range (for a
    // conditional jump nasm writes a reversed jump over a near JMP unless SHORT is written: the nasm rows say SHORT).
    {"jump-range", u"%1"},
    // Text78: "移位次数为1时直接写1,大于1时须先送入CL"; nasm refuses SHL AX,BL.
    {"shift-count", u"移位次数只能写1或CL,如%1 %2,CL."},
};
// clang-format on

const Rule &rule(const char *code)
{
    for (const Rule &r : Rules)
        if (qstrcmp(r.code, code) == 0)
            return r;
    return Rules[0]; // every code asked for is in the table
}

QString upperMnemonic(const Statement &s)
{
    return s.headText().toString();
}

QString sizeName(int size)
{
    switch (size) {
    case 1:
        return QStringLiteral("字节");
    case 2:
        return QStringLiteral("字");
    case 4:
        return QStringLiteral("双字");
    default:
        return QStringLiteral("%1字节").arg(size);
    }
}

QString operandText(const Statement &s, const Operand &o)
{
    return QStringView(s.code).sliced(o.start, o.end - o.start).toString();
}

bool fitsSigned8(qint64 v)
{
    return v >= -128 && v <= 127;
}

// The fewest bytes a mod r/m byte and its displacement take for the operand.
qint64 modRmBytes(const Operand &o)
{
    if (o.kind != Operand::Kind::Memory)
        return 1;
    if (o.direct)
        return 3;
    const bool bpAlone = o.base == Reg::BP && o.index == Reg::None;
    if (o.displacement) {
        if (*o.displacement == 0)
            return bpAlone ? 2 : 1;
        return fitsSigned8(*o.displacement) ? 2 : 3;
    }
    // A variable's offset may fit a byte (nasm takes the shorter form when it does).
    return bpAlone ? 2 : 1;
}

// A segment override the assembler must write: one that differs from the address's own segment.
qint64 overrideBytes(const Operand &o)
{
    if (o.kind != Operand::Kind::Memory || o.segment == Reg::None)
        return 0;
    const Reg standard = o.base == Reg::BP ? Reg::SS : Reg::DS;
    return o.segment == standard ? 0 : 1;
}

struct Checking
{
    const Statement &s;
    const InstructionInfo &info;
    const Processor &processor;
    std::vector<Operand> ops;
    LineCheck result;

    void report(const char *code, qsizetype start, qsizetype end, const QString &message)
    {
        Diagnostic d;
        d.start = start;
        d.end = end;
        d.code = QString::fromLatin1(code);
        d.message = message;
        result.diagnostics.push_back(std::move(d));
    }
    void report(const char *code, const Operand &o, const QString &message) { report(code, o.start, o.end, message); }
    QString message(const char *code) const { return QString::fromUtf16(rule(code).message); }
    QString mnemonic() const { return upperMnemonic(s); }
    QString text(const Operand &o) const { return operandText(s, o); }
    bool below186() const { return processor.cpu < Cpu::I186; }

    bool isReg(const Operand &o) const { return o.kind == Operand::Kind::Register; }
    bool isSeg(const Operand &o) const { return isReg(o) && isSegmentRegister(o.reg); }
    bool isGeneral(const Operand &o) const { return isReg(o) && isGeneralRegister(o.reg); }
    bool isImm(const Operand &o) const { return o.kind == Operand::Kind::Immediate; }
    bool isMem(const Operand &o) const { return o.kind == Operand::Kind::Memory; }

    // Addresses the 8086 cannot form.
    bool checkAddresses()
    {
        for (const Operand &o : ops) {
            if (!isMem(o))
                continue;
            if (o.badRegister != Reg::None) {
                report("address-register", o, message("address-register").arg(registerName(o.badRegister)));
                return false;
            }
            if (o.tooManyRegisters) {
                report("address-pair", o, message("address-pair").arg(text(o)));
                return false;
            }
            if (o.scaled) {
                report("address-scale", o, message("address-scale"));
                return false;
            }
        }
        return true;
    }

    // An immediate into a destination of `size` bytes: MASM takes the signed and the unsigned reading.
    bool checkRange(const Operand &imm, int size, const QString &destination)
    {
        if (!imm.value || (size != 1 && size != 2))
            return true;
        const qint64 v = *imm.value;
        const bool byte = size == 1;
        const bool fits = byte ? (v >= -128 && v <= 255) : (v >= -32768 && v <= 65535);
        if (fits)
            return true;
        report("immediate-range", imm,
               message("immediate-range")
                   .arg(text(imm), destination, byte ? QStringLiteral("一个字节") : QStringLiteral("一个字"),
                        byte ? QStringLiteral("-128~255") : QStringLiteral("-32768~65535")));
        return false;
    }

    QString sizeOwner(const Operand &o) const { return isReg(o) ? registerName(o.reg) : text(o); }

    bool checkSizes(const Operand &a, const Operand &b)
    {
        if (!a.size || !b.size || a.size == b.size)
            return true;
        report("size-mismatch", b,
               message("size-mismatch").arg(sizeOwner(a), sizeName(a.size), sizeOwner(b), sizeName(b.size)));
        return false;
    }

    // A destination of `size` bytes: what its immediate-range message names it.
    QString destinationName(const Operand &d) const
    {
        if (isReg(d))
            return QStringLiteral("%1(%2位寄存器)").arg(registerName(d.reg)).arg(d.size * 8);
        return QStringLiteral("%1操作数").arg(sizeName(d.size));
    }

    void immediateOperand(const Operand &o, const QString &why) { report("immediate-operand", o, why); }

    void twoOperands(bool move, bool test)
    {
        const Operand &d = ops[0];
        const Operand &src = ops[1];
        if (isImm(d)) {
            immediateOperand(
                d, QStringLiteral("立即数不能作目的操作数;%1的目的操作数须是寄存器或存储器操作数.").arg(mnemonic()));
            return;
        }
        if (move) {
            if (isSeg(d)) {
                if (d.reg == Reg::CS) {
                    report("cs-destination", d, message("cs-destination"));
                    return;
                }
                if (isImm(src)) {
                    report("segment-immediate", src, message("segment-immediate").arg(text(src), registerName(d.reg)));
                    return;
                }
                if (isSeg(src)) {
                    report("segment-to-segment", src,
                           message("segment-to-segment").arg(registerName(src.reg), registerName(d.reg)));
                    return;
                }
            }
        } else {
            for (const Operand &o : ops)
                if (isSeg(o)) {
                    report("segment-arithmetic", o, message("segment-arithmetic").arg(registerName(o.reg), mnemonic()));
                    return;
                }
        }
        if (isMem(d) && isMem(src)) {
            report("memory-to-memory", src, message("memory-to-memory").arg(text(src), mnemonic(), text(d)));
            return;
        }
        if (isImm(src)) {
            // OFFSET x into [BX]: MASM may take the address's word size; say nothing.
            if (isMem(d) && !d.size && !src.relocatable) {
                report("size-unknown", d, message("size-unknown").arg(mnemonic(), text(d)));
                return;
            }
            checkRange(src, d.size, destinationName(d));
            return;
        }
        Q_UNUSED(test);
        checkSizes(d, src);
    }

    void unary(bool multiply)
    {
        const Operand &o = ops[0];
        if (isImm(o)) {
            if (multiply)
                immediateOperand(o, QStringLiteral("%1的操作数不能是立即数,须先把它送入寄存器,如MOV BL,%2再%1 BL.")
                                        .arg(mnemonic(), text(o)));
            else
                immediateOperand(
                    o, QStringLiteral("%1的操作数不能是立即数;须是8位或16位的寄存器或存储器操作数.").arg(mnemonic()));
            return;
        }
        if (isSeg(o)) {
            report("segment-arithmetic", o, message("segment-arithmetic").arg(registerName(o.reg), mnemonic()));
            return;
        }
        if (isMem(o) && !o.size)
            report("size-unknown", o, message("size-unknown").arg(mnemonic(), text(o)));
    }

    void imul()
    {
        if (ops.size() == 1) {
            unary(true);
            return;
        }
        if (isImm(ops.back())) {
            if (below186())
                report("cpu-imul-form", ops[0].start, ops.back().end,
                       message("cpu-imul-form").arg(QStringLiteral("带立即数的形式从80186开始才有.")));
            return;
        }
        if (ops.size() == 2)
            report("cpu-imul-form", ops[0].start, ops.back().end,
                   message("cpu-imul-form").arg(QStringLiteral("两个操作数的形式(如IMUL AX,BX)从80386起才有.")));
    }

    void shift()
    {
        const Operand &d = ops[0];
        const Operand &count = ops[1];
        if (isImm(d)) {
            immediateOperand(
                d, QStringLiteral("立即数不能作目的操作数;%1的操作数须是寄存器或存储器操作数.").arg(mnemonic()));
            return;
        }
        if (isSeg(d)) {
            report("segment-arithmetic", d, message("segment-arithmetic").arg(registerName(d.reg), mnemonic()));
            return;
        }
        if (isReg(count) && count.reg != Reg::CL) {
            report("shift-count", count, message("shift-count").arg(mnemonic(), text(d)));
            return;
        }
        if (isMem(count)) {
            report("shift-count", count, message("shift-count").arg(mnemonic(), text(d)));
            return;
        }
        if (isMem(d) && !d.size) {
            report("size-unknown", d, message("size-unknown").arg(mnemonic(), text(d)));
            return;
        }
        if (isImm(count) && count.value && *count.value != 1 && below186())
            report("cpu-shift-count", count, message("cpu-shift-count").arg(text(count), mnemonic(), text(d)));
    }

    void exchange()
    {
        for (const Operand &o : ops) {
            if (isImm(o)) {
                immediateOperand(
                    o, QStringLiteral("XCHG的操作数不能是立即数;交换只在通用寄存器之间,或通用寄存器与存储器之间进行."));
                return;
            }
            if (isSeg(o)) {
                report("segment-arithmetic", o, message("segment-arithmetic").arg(registerName(o.reg), mnemonic()));
                return;
            }
        }
        if (isMem(ops[0]) && isMem(ops[1])) {
            report("memory-to-memory", ops[1], message("memory-to-memory").arg(text(ops[1]), mnemonic(), text(ops[0])));
            return;
        }
        checkSizes(ops[0], ops[1]);
    }

    void stack(bool push)
    {
        const Operand &o = ops[0];
        if (isImm(o)) {
            if (push) {
                if (below186())
                    report("cpu-push-immediate", o, message("cpu-push-immediate").arg(text(o)));
            } else {
                immediateOperand(
                    o, QStringLiteral("POP的操作数不能是立即数;须是16位的通用寄存器,段寄存器(CS除外)或存储器操作数."));
            }
            return;
        }
        if (!push && isSeg(o) && o.reg == Reg::CS) {
            report("cs-destination", o, message("cs-destination"));
            return;
        }
        if (o.size == 1) {
            const QString word = isReg(o)
                                     ? registerName(Reg(quint8(o.reg) + 8 - (quint8(o.reg) >= quint8(Reg::AH) ? 4 : 0)))
                                     : QStringLiteral("WORD PTR ") + text(o);
            report("stack-byte", o, message("stack-byte").arg(mnemonic(), word));
        }
    }

    void address()
    {
        const Operand &d = ops[0];
        const Operand &src = ops[1];
        const QString m = mnemonic();
        if (!isGeneral(d) || d.size != 2) {
            report("address-operand", d,
                   QStringLiteral("%1的目的操作数必须是16位通用寄存器%2,如%1 %3,%4.")
                       .arg(m, isSeg(d) ? QStringLiteral(",不能是段寄存器") : QString(),
                            m == u"LES" ? QStringLiteral("DI") : QStringLiteral("SI"), text(src)));
            return;
        }
        // A label is a place in memory too (LEA SI,START).
        if (!isMem(src) && src.kind != Operand::Kind::Code) {
            report("address-operand", src,
                   QStringLiteral("%1的源操作数必须是存储器操作数(LEA BX,AX是非法的);要取变量的地址,写%1 "
                                  "%2,变量名或[BX+SI]这样的地址.")
                       .arg(m, registerName(d.reg)));
        }
    }

    void port(bool in)
    {
        const Operand &reg = in ? ops[0] : ops[1];
        const Operand &p = in ? ops[1] : ops[0];
        const QString m = mnemonic();
        if (!isReg(reg) || (reg.reg != Reg::AL && reg.reg != Reg::AX)) {
            report("port-form", reg,
                   QStringLiteral("%1的%2操作数只能是AL或AX,如%3.")
                       .arg(m, in ? QStringLiteral("目的") : QStringLiteral("源"),
                            in ? QStringLiteral("IN AL,DX") : QStringLiteral("OUT DX,AL")));
            return;
        }
        if (isReg(p) && p.reg == Reg::DX)
            return;
        if (isImm(p)) {
            if (!p.value || (*p.value >= 0 && *p.value <= 255))
                return;
            report("port-form", p,
                   QStringLiteral("端口地址%1超出了0~255:端口地址大于255时必须先送入DX,如MOV DX,%1再%2.")
                       .arg(text(p), in ? QStringLiteral("IN %1,DX").arg(registerName(reg.reg))
                                        : QStringLiteral("OUT DX,%1").arg(registerName(reg.reg))));
            return;
        }
        report("port-form", p,
               QStringLiteral("端口地址只能用立即数(0~255)或DX给出,如%1.")
                   .arg(in ? QStringLiteral("IN %1,DX").arg(registerName(reg.reg))
                           : QStringLiteral("OUT DX,%1").arg(registerName(reg.reg))));
    }

    void interrupt()
    {
        const Operand &o = ops[0];
        if (isImm(o) && o.value && (*o.value < 0 || *o.value > 255))
            report("interrupt-number", o, message("interrupt-number").arg(text(o)));
    }

    void run()
    {
        const QString m = mnemonic();
        const qsizetype headStart = s.tokens[std::size_t(s.head)].start;
        const qsizetype headEnd = s.tokens[std::size_t(s.head)].end;
        if (!processor.known)
            return;
        if (info.cpu > processor.cpu) {
            // MASM wants .286P for the protected-mode instructions; under .286 alone say nothing.
            if (info.privileged && processor.cpu >= Cpu::I286)
                return;
            report("cpu-instruction", headStart, headEnd,
                   message("cpu-instruction").arg(m, cpuName(info.cpu), cpuName(processor.cpu)));
            return;
        }
        for (const Operand &o : ops)
            if (o.register386 != Reg::None && processor.cpu < Cpu::I386) {
                report("cpu-register", o,
                       message("cpu-register").arg(registerName(o.register386), cpuName(processor.cpu)));
                return;
            }
        // The 80386's operands and addresses differ (32-bit registers, scaled indexes): the rules stop there.
        if (processor.cpu >= Cpu::I386)
            return;
        for (const Operand &o : ops)
            if (o.kind == Operand::Kind::Unknown)
                return;
        if (!checkAddresses())
            return;
        const std::size_t n = ops.size();
        switch (info.form) {
        case Form::Move:
            if (n == 2)
                twoOperands(true, false);
            break;
        case Form::Arithmetic:
            if (n == 2)
                twoOperands(false, m == u"TEST");
            break;
        case Form::Unary:
            if (n == 1)
                unary(false);
            break;
        case Form::Multiply:
            if (m == u"IMUL" && n >= 1 && n <= 3)
                imul();
            else if (n == 1)
                unary(true);
            break;
        case Form::Shift:
            if (n == 2)
                shift();
            break;
        case Form::Exchange:
            if (n == 2)
                exchange();
            break;
        case Form::Push:
        case Form::Pop:
            if (n == 1)
                stack(info.form == Form::Push);
            break;
        case Form::Address:
            if (n == 2)
                address();
            break;
        case Form::In:
        case Form::Out:
            if (n == 2)
                port(info.form == Form::In);
            break;
        case Form::Interrupt:
            if (n == 1)
                interrupt();
            break;
        case Form::ShortJump:
            if (n == 1 && ops[0].kind == Operand::Kind::Code && !ops[0].far)
                result.target = ops[0].codeName;
            break;
        case Form::Jump:
            if (n == 1 && ops[0].kind == Operand::Kind::Code && ops[0].isShort)
                result.target = ops[0].codeName;
            break;
        default:
            break;
        }
    }

    // The fewest bytes of the instruction on the 8086, if the model knows its operands.
    std::optional<qint64> bytes() const
    {
        if (!processor.known || processor.cpu >= Cpu::I386 || info.cpu > Cpu::I8086)
            return std::nullopt;
        // REP…, LOCK and a segment override written before the mnemonic: a byte each.
        qint64 total = qint64(s.prefixes.size());
        for (const Operand &o : ops) {
            if (o.kind == Operand::Kind::Unknown)
                return std::nullopt;
            total += overrideBytes(o);
        }
        const std::size_t n = ops.size();
        const auto one = [&](std::size_t k) -> const Operand & { return ops[k]; };
        switch (info.form) {
        case Form::Plain:
        case Form::String:
        case Form::Escape:
            return total + info.fewestBytes;
        case Form::Prefix:
            return total + 1;
        case Form::Move:
            if (n != 2)
                return std::nullopt;
            if (isReg(one(0)) && isImm(one(1)))
                return total + 1 + one(0).size;
            if (isMem(one(0)) && isImm(one(1)))
                return one(0).size ? std::optional<qint64>(total + 1 + modRmBytes(one(0)) + one(0).size) : std::nullopt;
            for (std::size_t k = 0; k < 2; ++k)
                if (isMem(one(k)) && one(k).direct && isReg(one(1 - k)) &&
                    (one(1 - k).reg == Reg::AL || one(1 - k).reg == Reg::AX))
                    return total + 3;
            return total + 1 + std::max(modRmBytes(one(0)), modRmBytes(one(1)));
        case Form::Arithmetic: {
            if (n != 2)
                return std::nullopt;
            const bool test = s.headText() == u"TEST";
            if (isImm(one(1))) {
                const Operand &d = one(0);
                const bool shortImm = !test && (!one(1).value || fitsSigned8(*one(1).value));
                if (isReg(d) && (d.reg == Reg::AL || d.reg == Reg::AX))
                    return total + 1 + d.size;
                if (!d.size)
                    return std::nullopt;
                const qint64 immediate = d.size == 1 ? 1 : shortImm ? 1 : 2;
                return total + 1 + modRmBytes(d) + immediate;
            }
            return total + 1 + std::max(modRmBytes(one(0)), modRmBytes(one(1)));
        }
        case Form::Unary:
            if (n != 1)
                return std::nullopt;
            if (isReg(one(0)) && one(0).size == 2 && (s.headText() == u"INC" || s.headText() == u"DEC"))
                return total + 1;
            return total + 1 + modRmBytes(one(0));
        case Form::Multiply:
        case Form::Shift:
            if (n < 1 || n > 2)
                return std::nullopt;
            return total + 1 + modRmBytes(one(0));
        case Form::Exchange:
            if (n != 2)
                return std::nullopt;
            if (isReg(one(0)) && isReg(one(1)) && (one(0).reg == Reg::AX || one(1).reg == Reg::AX))
                return total + 1;
            return total + 1 + std::max(modRmBytes(one(0)), modRmBytes(one(1)));
        case Form::Push:
        case Form::Pop:
            if (n != 1)
                return std::nullopt;
            return total + (isReg(one(0)) ? 1 : 1 + modRmBytes(one(0)));
        case Form::Address:
            if (n != 2)
                return std::nullopt;
            return total + 1 + modRmBytes(one(1));
        case Form::In:
        case Form::Out:
            if (n != 2)
                return std::nullopt;
            return total + (isImm(one(info.form == Form::In ? 1 : 0)) ? 2 : 1);
        case Form::Interrupt:
            if (n != 1)
                return std::nullopt;
            return total + (one(0).value == 3 ? 1 : 2);
        case Form::ShortJump:
            return total + 2;
        case Form::Jump:
        case Form::Call: {
            if (n != 1)
                return std::nullopt;
            const Operand &o = one(0);
            if (o.kind == Operand::Kind::Code)
                return total + (o.far ? 5 : info.form == Form::Call ? 3 : 2);
            return total + 1 + modRmBytes(o);
        }
        case Form::Return:
            return total + (n == 0 ? 1 : 3);
        }
        return std::nullopt;
    }
};

} // namespace

QString cpuName(Cpu cpu)
{
    switch (cpu) {
    case Cpu::I8086:
        return QStringLiteral("8086");
    case Cpu::I186:
        return QStringLiteral("80186");
    case Cpu::I286:
        return QStringLiteral("80286");
    case Cpu::I386:
        return QStringLiteral("80386");
    case Cpu::I486:
        return QStringLiteral("80486");
    case Cpu::I586:
        return QStringLiteral("Pentium");
    case Cpu::I686:
        return QStringLiteral("Pentium Pro");
    }
    return QString();
}

const InstructionInfo *instructionInfo(QStringView upper)
{
    // Every line's head word is looked up: a hash, not a scan of the table.
    static const QHash<QStringView, const InstructionInfo *> byMnemonic = [] {
        QHash<QStringView, const InstructionInfo *> table;
        for (const InstructionInfo &info : Instructions)
            table.insert(QStringView(info.mnemonic), &info);
        return table;
    }();
    return byMnemonic.value(upper, nullptr);
}

LineCheck checkInstruction(const Statement &s, const Processor &processor, const Names &names, int radix)
{
    const InstructionInfo *info = s.head >= 0 ? instructionInfo(s.headText()) : nullptr;
    if (!info) {
        // Prefixes alone on a line: a byte each.
        LineCheck alone;
        if (s.head < 0 && !s.prefixes.empty() && processor.known && processor.cpu < Cpu::I386)
            alone.fewestBytes = qint64(s.prefixes.size());
        return alone;
    }
    Checking c{s, *info, processor, {}, {}};
    for (const Statement::Range &r : s.operands)
        c.ops.push_back(evaluateOperand(s, r.first, r.last, names, radix));
    c.run();
    if (c.result.diagnostics.empty())
        c.result.fewestBytes = c.bytes();
    return std::move(c.result);
}

std::optional<Diagnostic> jumpOutOfRange(const Statement &s, qint64 distance)
{
    if (distance >= -128 && distance <= 127)
        return std::nullopt;
    const QString m = s.headText().toString();
    const Statement::Range r = s.operands.front();
    Diagnostic d;
    d.start = s.tokens[std::size_t(r.first)].start;
    d.end = s.tokens[std::size_t(r.last - 1)].end;
    d.code = QStringLiteral("jump-range");
    const QString where = QStringLiteral("目标%1在下一条指令地址的%2%3字节处,超出了-128..+127字节的范围")
                              .arg(QStringView(s.code).sliced(d.start, d.end - d.start))
                              .arg(distance > 0 ? QStringLiteral("+") : QString())
                              .arg(distance);
    // Text128/130/132: LOOP… "只能短转移,目标在-128..+127字节范围内"; Text116:
    // "目标较远时,可用相反条件的转移指令跳过一条JMP 指令"; Text90: JMP's 16-bit displacement reaches the whole segment.
    if (m.startsWith(u"LOOP"))
        d.message = QStringLiteral(
                        "%1;%2只能短转移,目标须在-128..+127字节范围内:可把循环体缩短,或把其中一段写成子程序用CALL调用.")
                        .arg(where, m);
    else if (m == u"JCXZ")
        d.message = QStringLiteral("%1;JCXZ只能短转移.目标较远时,可用CMP CX,0和JNZ跳过一条JMP指令.").arg(where);
    else if (m == u"JMP")
        d.message =
            QStringLiteral("%1;SHORT转移只有一个字节的位移量,去掉SHORT即可用16位位移量转到本段内任何位置.").arg(where);
    else
        d.message =
            QStringLiteral("%1;条件转移只能短转移,目标较远时,可用相反条件的转移指令跳过一条JMP指令.").arg(where);
    return d;
}

std::vector<QString> ruleCodes()
{
    std::vector<QString> codes;
    for (const Rule &r : Rules)
        codes.push_back(QString::fromLatin1(r.code));
    return codes;
}

const std::vector<RuleExample> &ruleExamples()
{
    // Each rule's rows: what it finds and, at its edge, what it leaves alone. The nasm column is the same line in
    // nasm's syntax (X is a byte variable, W a word variable; `cpu 8086` above each); empty where the rule is
    // stricter than nasm.
    static const std::vector<RuleExample> examples = {
        {"PUSHA", "pusha", "cpu-instruction"},
        {"ENTER 4,0", "enter 4,0", "cpu-instruction"},
        {"LEAVE", "leave", "cpu-instruction"},
        {"BOUND AX,W", "bound ax,[w]", "cpu-instruction"},
        {"INSB", "insb", "cpu-instruction"},
        {"OUTSW", "outsw", "cpu-instruction"},
        {"ARPL AX,BX", "arpl ax,bx", "cpu-instruction"},
        {"CLTS", "clts", "cpu-instruction"},
        {"MOVZX AX,BL", "movzx ax,bl", "cpu-instruction"},
        {"SETZ AL", "setz al", "cpu-instruction"},
        {"CWDE", "cwde", "cpu-instruction"},
        {"BT AX,1", "bt ax,1", "cpu-instruction"},
        {"LSS SP,W", "lss sp,[w]", "cpu-instruction"},
        {"BSWAP EAX", "bswap eax", "cpu-instruction"},
        {"PUSHF", "pushf", ""},
        {"MOV EAX,1", "mov eax,1", "cpu-register"},
        {"PUSH FS", "push fs", "cpu-register"},
        {"MOV AX,FS", "", "cpu-register"},
        {"PUSH 5", "push 5", "cpu-push-immediate"},
        {"PUSH AX", "push ax", ""},
        {"SHL AX,4", "shl ax,4", "cpu-shift-count"},
        {"ROR BYTE PTR [BX],2", "ror byte [bx],2", "cpu-shift-count"},
        {"SHL AX,1", "shl ax,1", ""},
        {"SHL AX,CL", "shl ax,cl", ""},
        {"RCL W,1", "rcl word [w],1", ""},
        {"IMUL AX,BX,3", "imul ax,bx,3", "cpu-imul-form"},
        {"IMUL AX,BX", "imul ax,bx", "cpu-imul-form"},
        {"IMUL BL", "imul bl", ""},
        {"MOV [SI],[DI]", "mov [si],[di]", "memory-to-memory"},
        {"MOV X,X", "mov byte [x],[x]", "memory-to-memory"},
        {"ADD W,[BX]", "add word [w],[bx]", "memory-to-memory"},
        {"MOV AL,[BX]", "mov al,[bx]", ""},
        {"MOV DS,1000H", "mov ds,1000h", "segment-immediate"},
        {"MOV DS,AX", "mov ds,ax", ""},
        {"MOV ES,DS", "mov es,ds", "segment-to-segment"},
        {"MOV ES,W", "mov es,[w]", ""},
        {"MOV CS,AX", "", "cs-destination"},
        {"POP CS", "", "cs-destination"},
        {"PUSH CS", "push cs", ""},
        {"MOV [SI],CS", "mov [si],cs", ""},
        {"ADD AX,DS", "add ax,ds", "segment-arithmetic"},
        {"INC ES", "inc es", "segment-arithmetic"},
        {"XCHG DS,AX", "xchg ds,ax", "segment-arithmetic"},
        {"MOV AX,BL", "mov ax,bl", "size-mismatch"},
        {"MOV AL,W", "mov al,word [w]", "size-mismatch"},
        {"MOV X,AX", "mov byte [x],ax", "size-mismatch"},
        {"MOV DS,BL", "mov ds,bl", "size-mismatch"},
        {"MOV BL,AH", "mov bl,ah", ""},
        {"MOV AL,300", "mov al,300", "immediate-range"},
        {"MOV AL,255", "mov al,255", ""},
        {"MOV AL,-128", "mov al,-128", ""},
        {"MOV AL,-129", "", "immediate-range"},
        {"MOV AL,-257", "mov al,-257", "immediate-range"},
        {"MOV AX,65535", "mov ax,65535", ""},
        {"MOV AX,-32768", "mov ax,-32768", ""},
        {"MOV AX,65536", "mov ax,65536", "immediate-range"},
        {"ADD BYTE PTR [BX],256", "add byte [bx],256", "immediate-range"},
        {"MOV X,'AB'", "mov byte [x],'AB'", "immediate-range"},
        {"MOV AX,'AB'", "mov ax,'AB'", ""},
        {"MOV AL,0FFH", "mov al,0ffh", ""},
        {"INC [BX]", "inc [bx]", "size-unknown"},
        {"MOV [BX],5", "mov [bx],5", "size-unknown"},
        {"INC BYTE PTR [BX]", "inc byte [bx]", ""},
        {"MOV WORD PTR [BX],5", "mov word [bx],5", ""},
        {"MOV W,5", "mov word [w],5", ""},
        {"MUL 5", "mul 5", "immediate-operand"},
        {"XCHG AX,5", "xchg ax,5", "immediate-operand"},
        {"MOV 5,AX", "mov 5,ax", "immediate-operand"},
        {"POP 5", "pop 5", "immediate-operand"},
        {"XCHG AX,[BX]", "xchg ax,[bx]", ""},
        {"MOV AX,[AX]", "mov ax,[ax]", "address-register"},
        {"MOV AX,[CX]", "mov ax,[cx]", "address-register"},
        {"MOV AX,[DX]", "mov ax,[dx]", "address-register"},
        {"MOV AX,[SP]", "mov ax,[sp]", "address-register"},
        {"MOV AX,[BX+BP]", "mov ax,[bx+bp]", "address-pair"},
        {"MOV AX,[SI+DI]", "mov ax,[si+di]", "address-pair"},
        {"MOV AX,[SI*2]", "mov ax,[si*2]", "address-scale"},
        {"MOV AX,[BP+SI+4]", "mov ax,[bp+si+4]", ""},
        {"MOV AX,[BX][SI]", "mov ax,[bx+si]", ""},
        {"MOV AL,X[DI]", "mov al,[x+di]", ""},
        {"MOV AX,ES:[DI]", "mov ax,[es:di]", ""},
        {"IN AL,256", "in al,256", "port-form"},
        {"IN BL,DX", "in bl,dx", "port-form"},
        {"IN AL,BX", "in al,bx", "port-form"},
        {"OUT DX,BL", "out dx,bl", "port-form"},
        {"OUT 300H,AL", "out 300h,al", "port-form"},
        {"IN AL,255", "in al,255", ""},
        {"IN AX,DX", "in ax,dx", ""},
        {"OUT 0,AL", "out 0,al", ""},
        {"LEA BX,AX", "lea bx,ax", "address-operand"},
        {"LEA DS,[BX]", "lea ds,[bx]", "address-operand"},
        {"LDS SI,AX", "lds si,ax", "address-operand"},
        {"LES BL,[BX]", "les bl,[bx]", "address-operand"},
        {"LEA AX,5", "", "address-operand"},
        {"LEA SI,X", "lea si,[x]", ""},
        {"PUSH AL", "push al", "stack-byte"},
        {"POP AL", "pop al", "stack-byte"},
        {"PUSH X", "push byte [x]", "stack-byte"},
        {"PUSH W", "push word [w]", ""},
        {"INT 256", "int 256", "interrupt-number"},
        {"INT 255", "int 255", ""},
        {"INT 21H", "int 21h", ""},
        {"SHL AX,BL", "shl ax,bl", "shift-count"},
        {"SHR AX,[BX]", "shr ax,[bx]", "shift-count"},
        {"RDTSC", "rdtsc", "cpu-instruction"},
        {"XADD AX,BX", "xadd ax,bx", "cpu-instruction"},
        {"INVD", "invd", "cpu-instruction"},
        {"POPA", "popa", "cpu-instruction"},
        {"INSW", "insw", "cpu-instruction"},
        {"LAR AX,BX", "lar ax,bx", "cpu-instruction"},
        {"SETNZ AL", "setnz al", "cpu-instruction"},
        {"PUSH EAX", "push eax", "cpu-register"},
        {"MOV AX,[EBX]", "", "cpu-register"},
        {"MOV AX,-32769", "", "immediate-range"},
        {"MOV AX,-65537", "mov ax,-65537", "immediate-range"},
        {"ADD AL,-128", "add al,-128", ""},
        {"CMP AL,-129", "", "immediate-range"},
        {"MOV BYTE PTR [BX],-257", "mov byte [bx],-257", "immediate-range"},
        {"INT -1", "int -1", "interrupt-number"},
        {"INT 0", "int 0", ""},
        {"IN AL,-1", "in al,-1", "port-form"},
        {"OUT 255,AX", "out 255,ax", ""},
        {"TEST 5,AX", "test 5,ax", "immediate-operand"},
        {"CMP 5,AL", "cmp 5,al", "immediate-operand"},
        {"NOT 5", "not 5", "immediate-operand"},
        {"SHL 5,1", "shl 5,1", "immediate-operand"},
        {"MOV AL,DS", "mov al,ds", "size-mismatch"},
        {"MOV DS,X", "mov ds,byte [x]", "size-mismatch"},
        {"MOV [BX],DS", "mov [bx],ds", ""},
        {"POP DS", "pop ds", ""},
        {"XCHG [BX],[SI]", "xchg word [bx],[si]", "memory-to-memory"},
        {"NEG DS", "neg ds", "segment-arithmetic"},
        {"RCR DS,1", "rcr ds,1", "segment-arithmetic"},
        {"DIV [BX]", "div [bx]", "size-unknown"},
        {"SHL [BX],1", "shl [bx],1", "size-unknown"},
        {"TEST [BX],5", "test [bx],5", "size-unknown"},
        {"MOV AX,[BX+SI+DI]", "mov ax,[bx+si+di]", "address-pair"},
        {"MOV AX,[AL]", "mov ax,[al]", "address-register"},
        {"LEA AX,[SI*2]", "lea ax,[si*2]", "address-scale"},
        {"MOV AX,[DI+SI]", "mov ax,[di+si]", "address-pair"},
        {"MOV AX,[BP][DI]", "mov ax,[bp+di]", ""},
        {"MOV AX,[BX+DI+1000H]", "mov ax,[bx+di+1000h]", ""},
        {"LES DI,W", "les di,[w]", ""},
    };
    return examples;
}

} // namespace Masm
