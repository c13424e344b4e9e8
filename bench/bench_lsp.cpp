// The language server against its floor: a hover and a completion round trip on a 5,000-line source, exec to the
// answer of initialize, and peak memory with 50 such sources open. Then kestrava's own rows, each also as a
// multiple of its hover round trip on the same file: open to diagnostics, a keystroke to its diagnostics in a
// 5,000-line and a 50-line source, many cursors' edit in a 95,000-line source, hover on a 4 Mi-character line.
//   bench_lsp KESTRAVA LSP_FLOOR [benchmark options]
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Spawn.h"

extern char **environ;

namespace {

std::vector<std::string> g_program;
std::vector<std::string> g_floor;
constexpr int Lines = 5000;
constexpr int Documents = 50;

// A source of that many lines: labels, prefixes, operands and comments in Chinese; its last line is a word being
// typed.
std::string source(int count = Lines)
{
    static const char *const lines[] = {
        "again: loop again ; \xe5\xbe\xaa\xe7\x8e\xaf",
        "        mov ax, [bx+si+2]   ; \xe5\x8f\x96\xe6\x95\xb0",
        "        rep movsb",
        "msg     db 'Hello, \xe4\xb8\x96\xe7\x95\x8c', 0dh, 0ah, '$'",
        "        lock xchg ax, [di]",
        "        int 21h",
    };
    std::string text;
    for (int i = 0; i < count - 1; ++i)
        text += std::string(lines[i % 6]) + "\\n";
    return text + "        mo";
}

class Server
{
public:
    explicit Server(std::vector<std::string> arguments)
    {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }

    void send(const std::string &body)
    {
        const std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        for (std::size_t done = 0; done < message.size();) {
            const ssize_t n = write(m_in, message.data() + done, message.size() - done);
            if (n <= 0 && errno != EINTR)
                std::abort();
            done += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }

    // The next answer's body, past the notifications the server sends of itself.
    std::string receive()
    {
        for (;;) {
            std::string body = next();
            if (body.compare(0, 26, R"({"jsonrpc":"2.0","method":)") != 0)
                return body;
        }
    }

    // The next message's body, whatever it is.
    std::string next()
    {
        std::size_t end;
        while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos)
            fill();
        const std::size_t length = std::stoul(m_buffer.substr(m_buffer.find(':') + 1));
        while (m_buffer.size() < end + 4 + length)
            fill();
        std::string body = m_buffer.substr(end + 4, length);
        m_buffer.erase(0, end + 4 + length);
        return body;
    }

    // Ends the session as a client does; the server's resource use, peak memory and processor time.
    rusage finish()
    {
        send(R"({"jsonrpc":"2.0","id":999,"method":"shutdown"})");
        receive();
        send(R"({"jsonrpc":"2.0","method":"exit"})");
        close(m_in);
        close(m_out);
        int status = 0;
        rusage usage{};
        wait4(m_pid, &status, 0, &usage);
        return usage;
    }

private:
    void fill()
    {
        char chunk[65536];
        const ssize_t n = read(m_out, chunk, sizeof chunk);
        if (n <= 0)
            std::abort();
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }

    pid_t m_pid = 0;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};

const std::string Initialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{"textDocument":{"hover":{"contentFormat":["markdown","plaintext"]},"completion":{"completionItem":{"documentationFormat":["markdown"]}}}}}})";

std::string uri(int number)
{
    return "file:///bench/" + std::to_string(number) + ".asm";
}

std::string open(int number, const std::string &text = source())
{
    return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + uri(number) +
           R"(","languageId":"asm","version":1,"text":")" + text + "\"}}}";
}

std::string close(int number)
{
    return R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":")" + uri(number) +
           "\"}}}";
}

std::string at(const char *method, int id, int line, int character)
{
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method +
           R"(","params":{"textDocument":{"uri":"file:///bench/0.asm"},"position":{"line":)" + std::to_string(line) +
           R"(,"character":)" + std::to_string(character) + "}}}";
}

// A change of document 0: each edit inserts a space at, or removes one character from, the start of a line (which
// changes no name the program defines).
std::string change(int version, const std::vector<int> &lines, bool insert)
{
    std::string changes;
    for (const int line : lines) {
        const std::string position = R"({"line":)" + std::to_string(line) + R"(,"character":)";
        changes += std::string(changes.empty() ? "" : ",") + R"({"range":{"start":)" + position +
                   "0},\"end\":" + position + (insert ? "0" : "1") + "}},\"text\":\"" + (insert ? " " : "") + "\"}";
    }
    return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///bench/0.asm","version":)" +
           std::to_string(version) + R"(},"contentChanges":[)" + changes + "]}}";
}

// The hover on LOOP after the label in the middle of the source, and the completion of the last line's "mo".
const std::string Hover = at("textDocument/hover", 2, 2502, 8);
const std::string Completion = at("textDocument/completion", 3, Lines - 1, 10);

Server opened(const std::vector<std::string> &program, int documents)
{
    Server server(program);
    server.send(Initialize);
    server.receive();
    server.send(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    for (int i = 0; i < documents; ++i)
        server.send(open(i));
    return server;
}

template <typename Step> void timed(benchmark::State &state, Step &&step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

double processorMicroseconds(const rusage &usage)
{
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// The server's processor time for a session without requests, to take off a session's total.
double sessionMicroseconds(const std::vector<std::string> *program)
{
    return processorMicroseconds(opened(*program, 1).finish());
}

void roundTrip(benchmark::State &state, const std::vector<std::string> *program, const std::string *request)
{
    const double session = sessionMicroseconds(program);
    Server server = opened(*program, 1);
    // Once untimed: the document is kept (and checked) by then, and what is read when first needed is read.
    server.send(*request);
    server.receive();
    for (auto _ : state)
        timed(state, [&] {
            server.send(*request);
            benchmark::DoNotOptimize(server.receive());
        });
    // The server's own processor time per round trip: steadier than the wall time on a busy machine.
    const rusage usage = server.finish();
    const double total = processorMicroseconds(usage);
    state.counters["server_cpu_us"] = std::max(0.0, total - session) / static_cast<double>(state.iterations());
    state.counters["peak_kib"] = static_cast<double>(usage.ru_maxrss);
}

void initialize(benchmark::State &state, const std::vector<std::string> *program)
{
    for (auto _ : state) {
        Server *server = nullptr;
        timed(state, [&] {
            server = new Server(*program);
            server->send(Initialize);
            benchmark::DoNotOptimize(server->receive());
        });
        server->finish();
        delete server;
    }
    // The CSV report wants the same counters in every run.
    state.counters["peak_kib"] = 0;
    state.counters["server_cpu_us"] = 0;
}

// The server's next publishDiagnostics, past anything else.
void diagnosticsArrive(Server &server)
{
    while (server.next().find(R"("method":"textDocument/publishDiagnostics")") == std::string::npos) {
    }
}

// The hover round trip on LOOP in the open document 0 (the first line), in microseconds: each row's unit.
double hoverMicroseconds(Server &server)
{
    constexpr int Rounds = 200;
    const std::string hover = at("textDocument/hover", 2, 0, 8);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Rounds; ++i) {
        server.send(hover);
        server.receive();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / Rounds;
}

// The counters of kestrava's own rows: its hover round trip in the same session, besides those of every row.
void perHover(benchmark::State &state, double hover)
{
    state.counters["hover_us"] = hover;
    state.counters["peak_kib"] = 0;
    state.counters["server_cpu_us"] = 0;
}

// didOpen of a 5,000-line source to its publishDiagnostics.
void openToDiagnostics(benchmark::State &state, const std::vector<std::string> *program)
{
    Server server = opened(*program, 1);
    diagnosticsArrive(server);
    const std::string text = source();
    int number = 1;
    double total = 0;
    for (auto _ : state) {
        const std::string message = open(number, text);
        const auto start = std::chrono::steady_clock::now();
        server.send(message);
        diagnosticsArrive(server);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        server.send(close(number++));
        diagnosticsArrive(server);
    }
    const double hover = hoverMicroseconds(server);
    server.finish();
    perHover(state, hover);
    state.counters["x_hover"] = total * 1e6 / static_cast<double>(state.iterations()) / hover;
}

// A one-character didChange (typed, then deleted again) to its publishDiagnostics, in a source of state.range(0)
// lines; the middle line's start.
void keystroke(benchmark::State &state, const std::vector<std::string> *program)
{
    const int count = static_cast<int>(state.range(0));
    Server server(*program);
    server.send(Initialize);
    server.receive();
    server.send(open(0, source(count)));
    diagnosticsArrive(server);
    int version = 1;
    double total = 0;
    for (auto _ : state) {
        ++version;
        const std::string message = change(version, {count / 2}, version % 2 == 0);
        const auto start = std::chrono::steady_clock::now();
        server.send(message);
        diagnosticsArrive(server);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double hover = hoverMicroseconds(server);
    server.finish();
    perHover(state, hover);
    state.counters["x_hover"] = total * 1e6 / static_cast<double>(state.iterations()) / hover;
}

// One didChange of state.range(0) edits, one at the start of each of as many lines spread over a 95,000-line
// source, the last line first as an editor sends them; timed to the answer of a hover sent after it, so that a
// server without diagnostics is measured the same way.
void cursors(benchmark::State &state, const std::vector<std::string> *program)
{
    constexpr int Big = 95000;
    const int count = static_cast<int>(state.range(0));
    Server server(*program);
    server.send(Initialize);
    server.receive();
    server.send(open(0, source(Big)));
    // Kept by the answer to a request after it; a server without diagnostics is measured the same way.
    server.send(at("textDocument/hover", 2, 0, 8));
    server.receive();
    std::vector<int> lines;
    for (int i = count - 1; i >= 0; --i)
        lines.push_back(static_cast<int>(static_cast<long>(i) * (Big - 1) / count));
    const std::string hover = at("textDocument/hover", 2, 0, 8);
    int version = 1;
    for (auto _ : state) {
        ++version;
        const std::string message = change(version, lines, version % 2 == 0);
        const auto start = std::chrono::steady_clock::now();
        server.send(message);
        server.send(hover);
        server.receive();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double unit = hoverMicroseconds(server);
    server.finish();
    perHover(state, unit);
}

// Hover and completion at the end of a line of 4,000,000 characters (a data line), against the same on a short line
// of the same file.
void longLine(benchmark::State &state, const std::vector<std::string> *program)
{
    constexpr int Length = 4000000;
    std::string line = "again: loop again\\ntable   db 1";
    while (static_cast<int>(line.size()) < Length)
        line += ",1";
    const int end = static_cast<int>(line.size() - line.find("table"));
    Server server(*program);
    server.send(Initialize);
    server.receive();
    server.send(open(0, line));
    // Kept by the answer to a request after it; a server without diagnostics is measured the same way.
    server.send(at("textDocument/hover", 2, 0, 8));
    server.receive();
    const std::string request = at(state.range(0) == 0 ? "textDocument/hover" : "textDocument/completion", 2, 1, end);
    for (auto _ : state)
        timed(state, [&] {
            server.send(request);
            benchmark::DoNotOptimize(server.receive());
        });
    const double hover = hoverMicroseconds(server);
    server.finish();
    perHover(state, hover);
}

void memory(benchmark::State &state, const std::vector<std::string> *program)
{
    long peak = 0;
    for (auto _ : state) {
        timed(state, [&] {
            Server server = opened(*program, Documents);
            // An answer after the last didOpen: every document is kept by then.
            server.send(Hover);
            server.receive();
            peak = server.finish().ru_maxrss;
        });
    }
    state.counters["peak_kib"] = static_cast<double>(peak);
    state.counters["server_cpu_us"] = 0;
}

// A start that ends at once (kestrava --version; the floor on an empty input): what the binary and the libraries it
// links cost before any protocol work. A diagnostic, without budget.
void bareStart(benchmark::State &state, const std::vector<std::string> *program)
{
    long peak = 0;
    for (auto _ : state) {
        timed(state, [&] {
            rusage usage{};
            Spawn::runToExit(*program, &usage);
            peak = usage.ru_maxrss;
        });
    }
    state.counters["peak_kib"] = static_cast<double>(peak);
    state.counters["server_cpu_us"] = 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: bench_lsp KESTRAVA LSP_FLOOR [benchmark options]\n", stderr);
        return 2;
    }
    g_program = {argv[1], "--lsp"};
    // The floor answers with kestrava's own answers, recorded here.
    char directory[] = "/tmp/bench_lsp.XXXXXX";
    if (!mkdtemp(directory))
        return 1;
    const std::string initializeAnswer = std::string(directory) + "/initialize.json";
    const std::string hoverAnswer = std::string(directory) + "/hover.json";
    const std::string completionAnswer = std::string(directory) + "/completion.json";
    const auto record = [](const std::string &path, const std::string &body) {
        std::FILE *file = std::fopen(path.c_str(), "w");
        std::fwrite(body.data(), 1, body.size(), file);
        std::fclose(file);
        return body.size();
    };
    Server probe = opened(g_program, 1);
    probe.send(Hover);
    const std::size_t hover = record(hoverAnswer, probe.receive());
    probe.send(Completion);
    const std::size_t completion = record(completionAnswer, probe.receive());
    probe.finish();
    Server first(g_program);
    first.send(Initialize);
    record(initializeAnswer, first.receive());
    first.finish();
    if (hover < 500 || completion < 1000) {
        std::fprintf(stderr, "bench_lsp: kestrava gave no hover or completion (%zu, %zu bytes)\n", hover, completion);
        return 1;
    }
    g_floor = {argv[2], initializeAnswer, hoverAnswer, completionAnswer};

    static const std::vector<std::string> version = {argv[1], "--version"};
    benchmark::RegisterBenchmark("Lsp/BareStart_program", bareStart, &version)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Lsp/BareStart_floor", bareStart, &g_floor)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    for (const auto &[name, program] : {std::pair{"program", &g_program}, std::pair{"floor", &g_floor}}) {
        benchmark::RegisterBenchmark((std::string("Lsp/Hover_") + name).c_str(), roundTrip, program, &Hover)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Lsp/Completion_") + name).c_str(), roundTrip, program, &Completion)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Lsp/Initialize_") + name).c_str(), initialize, program)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Lsp/Memory_") + name).c_str(), memory, program)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("Lsp/OpenToDiagnostics_5000", openToDiagnostics, &g_program)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Lsp/KeystrokeToDiagnostics", keystroke, &g_program)
        ->Arg(5000)
        ->Arg(50)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Lsp/Cursors_95000", cursors, &g_program)
        ->Arg(1000)
        ->Arg(10000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Lsp/LongLine_hover0_completion1", longLine, &g_program)
        ->Arg(0)
        ->Arg(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string &path : {initializeAnswer, hoverAnswer, completionAnswer})
        std::remove(path.c_str());
    rmdir(directory);
    return 0;
}
