// The program's standard streams: descriptors 0, 1 and 2 held open, and writes whose failure is reported.
#include "core/text/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace StandardStreams {

namespace {

bool outputClosedAtStart = false;
bool outputFailed = false;

bool isOpen(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

// Says once why standard output failed; a closed pipe needs no words, its reader has stopped on purpose.
void reportFailure(int error)
{
    if (outputFailed)
        return;
    outputFailed = true;
    if (error == EPIPE)
        return;
    char line[160];
    std::snprintf(line, sizeof line, "kestrava: cannot write to standard output: %s\n", std::strerror(error));
    writeError(line);
}

} // namespace

void holdOpen()
{
    outputClosedAtStart = !isOpen(STDOUT_FILENO);
    // open() takes the lowest free descriptor: a closed one of 0, 1 and 2 in turn.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (!isOpen(descriptor) && ::open("/dev/null", O_RDWR) != descriptor)
            break;
    }
}

bool writeOut(QByteArrayView bytes)
{
    if (outputFailed)
        return false;
    if (outputClosedAtStart) {
        reportFailure(EBADF);
        return false;
    }
    errno = 0;
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.data(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
        reportFailure(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

void writeError(QByteArrayView bytes)
{
    std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void say(const QString &line)
{
    writeError(QStringLiteral("kestrava: %1\n").arg(line).toUtf8());
}

bool closeOut()
{
    if (outputClosedAtStart || outputFailed)
        return !outputFailed;
    errno = 0;
    if (std::fclose(stdout) != 0) {
        reportFailure(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

} // namespace StandardStreams
