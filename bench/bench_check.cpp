// `kestrava --check` of a 5,000-line program against nasm assembling the same lines: exec to exit, a figure for
// information, without budget.
//   bench_check KESTRAVA NASM [benchmark options]
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Spawn.h"

namespace {

constexpr int Lines = 5000;

// The same instructions in the two syntaxes, each block with a label of its own; all of them right for the 8086.
struct Program
{
    std::string masm;
    std::string nasm;
};

Program program()
{
    static const char *const lines[][2] = {
        {"        mov ax, [bx+si+2]   ; \xe5\x8f\x96\xe6\x95\xb0", "mov ax, [bx+si+2]"},
        {"        rep movsb", "rep movsb"},
        {"        add byte ptr [di], 3", "add byte [di], 3"},
        {"        mov ds, ax", "mov ds, ax"},
        {"        shl bx, 1", "shl bx, 1"},
        {"        push word ptr [bp+4]", "push word [bp+4]"},
        {"        xchg ax, cx", "xchg ax, cx"},
        {"        in al, dx", "in al, dx"},
        {"        int 21h", "int 21h"},
    };
    Program text{"CODE SEGMENT\nASSUME CS:CODE, DS:CODE\n", "cpu 8086\nbits 16\n"};
    for (int i = 0; i < Lines - 4;) {
        const std::string label = "L" + std::to_string(i);
        text.masm += label + ":  loop " + label + "\n";
        text.nasm += label + ": loop " + label + "\n";
        ++i;
        for (const auto &line : lines) {
            if (i == Lines - 4)
                break;
            text.masm += std::string(line[0]) + "\n";
            text.nasm += std::string(line[1]) + "\n";
            ++i;
        }
    }
    text.masm += "CODE ENDS\nEND L0\n";
    return text;
}

// Runs the command to its end; the manual time is exec to exit. Counts the runs that did not end with the status
// expected.
void run(benchmark::State &state, const std::vector<std::string> *command, int expected)
{
    int wrong = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = Spawn::runToExit(*command);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        wrong += WIFEXITED(status) && WEXITSTATUS(status) == expected ? 0 : 1;
    }
    state.counters["wrong_status"] = wrong;
}

bool write(const std::string &path, const std::string &text)
{
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: bench_check KESTRAVA NASM [benchmark options]\n", stderr);
        return 2;
    }
    char directory[] = "/tmp/bench_check.XXXXXX";
    if (!mkdtemp(directory))
        return 1;
    const std::string masm = std::string(directory) + "/program.asm";
    const std::string nasm = std::string(directory) + "/program.nasm";
    // nasm deletes its output on an error: a file of its own.
    const std::string output = std::string(directory) + "/program.bin";
    const Program text = program();
    if (!write(masm, text.masm) || !write(nasm, text.nasm))
        return 1;
    static const std::vector<std::string> check = {argv[1], "--check", masm};
    static const std::vector<std::string> assemble = {argv[2], "-f", "bin", "-o", output, nasm};
    benchmark::RegisterBenchmark("Check/Program5000_kestrava", run, &check, 0)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Check/Program5000_nasm", run, &assemble, 0)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string &path : {masm, nasm, output})
        std::remove(path.c_str());
    rmdir(directory);
    return 0;
}
