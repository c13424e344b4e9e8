// A program run to its end for the benchmarks that time whole runs, its standard streams on /dev/null.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace Spawn {

// Runs the program (a path, or a name looked up on PATH) with stdin, stdout and stderr on /dev/null and waits for
// it: its wait status, and its resource use where `usage` is given.
inline int runToExit(std::vector<std::string> arguments, rusage *usage = nullptr)
{
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage own{};
    wait4(pid, &status, 0, usage ? usage : &own);
    return status;
}

} // namespace Spawn
