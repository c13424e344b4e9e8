// Start-up runner: runs programs that end by themselves (after their first frame, or after their use), alternating,
// and reports the medians and spreads of their wall time and peak resident memory.
//   startup RUNS LABEL=PROGRAM[,ARGUMENT...] ...
// Each round runs every program once, the order rotating from round to round so that none always follows
// the same one; two warm-up rounds are not counted. Output, one line per program, tab-separated:
//   LABEL  MEDIAN_MS  MIN_MS  MAX_MS  MEDIAN_PEAK_RSS_KIB  MIN_KIB  MAX_KIB  MEDIAN_CPU_MS  Q1_MS  Q3_MS
// The processor time (user + system) is steadier than the wall time on a busy machine; it helps to tell
// where a difference comes from, while the wall time is the figure that counts.
#include <algorithm>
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

extern char **environ;

namespace {

struct Program
{
    std::string label;
    std::vector<std::string> arguments;
    std::vector<double> milliseconds;
    std::vector<long> peakKib;
    std::vector<double> cpuMilliseconds;
};

Program parse(const std::string &argument)
{
    Program program;
    const auto equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) {
        std::fprintf(stderr, "startup: expected LABEL=PROGRAM, got \"%s\"\n", argument.c_str());
        std::exit(2);
    }
    program.label = argument.substr(0, equals);
    std::string rest = argument.substr(equals + 1);
    for (std::string::size_type start = 0;;) {
        const auto comma = rest.find(',', start);
        program.arguments.push_back(rest.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return program;
}

// Runs the program once; false if it could not start or did not end with status 0.
bool runOnce(Program &program, bool keep)
{
    std::vector<char *> argv;
    for (std::string &argument : program.arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "startup: cannot start %s\n", argv[0]);
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "startup: %s ended with status %d\n", program.label.c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        return false;
    }
    if (keep) {
        program.milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        program.peakKib.push_back(usage.ru_maxrss);
        const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
        program.cpuMilliseconds.push_back(ms(usage.ru_utime) + ms(usage.ru_stime));
    }
    return true;
}

template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value a fraction of the way up the sorted values, by the nearest rank.
template <typename T> T quantile(std::vector<T> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup RUNS LABEL=PROGRAM[,ARGUMENT...] ...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    if (runs < 1) {
        std::fprintf(stderr, "startup: RUNS must be at least 1\n");
        return 2;
    }
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i)
        programs.push_back(parse(argv[i]));

    const int warmUp = runs > 1 ? 2 : 0;
    const std::size_t count = programs.size();
    for (int round = 0; round < warmUp + runs; ++round) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!runOnce(programs[(round + i) % count], round >= warmUp))
                return 1;
        }
    }
    for (const Program &program : programs) {
        const auto [fastest, slowest] = std::minmax_element(program.milliseconds.begin(), program.milliseconds.end());
        const auto [least, most] = std::minmax_element(program.peakKib.begin(), program.peakKib.end());
        std::printf("%s\t%.1f\t%.1f\t%.1f\t%ld\t%ld\t%ld\t%.1f\t%.1f\t%.1f\n", program.label.c_str(),
                    median(program.milliseconds), *fastest, *slowest, median(program.peakKib), *least, *most,
                    median(program.cpuMilliseconds), quantile(program.milliseconds, 0.25),
                    quantile(program.milliseconds, 0.75));
    }
    return 0;
}
