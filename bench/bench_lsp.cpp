// The language server against its floor: a hover and a completion round trip on a 5,000-line source, exec to the
// answer of initialize, and peak memory with 50 such sources open.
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

// A 5,000-line source: labels, prefixes, operands and comments in Chinese; its last line is a word being typed.
std::string source()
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
    for (int i = 0; i < Lines - 1; ++i)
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

    // The next answer's body.
    std::string receive()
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

std::string open(int number)
{
    return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///bench/)" +
           std::to_string(number) + R"(.asm","languageId":"asm","version":1,"text":")" + source() + "\"}}}";
}

std::string at(const char *method, int id, int line, int character)
{
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method +
           R"(","params":{"textDocument":{"uri":"file:///bench/0.asm"},"position":{"line":)" + std::to_string(line) +
           R"(,"character":)" + std::to_string(character) + "}}}";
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string &path : {initializeAnswer, hoverAnswer, completionAnswer})
        std::remove(path.c_str());
    rmdir(directory);
    return 0;
}
