// Loads the window's module: the file checked before the dynamic loader maps it, the interface agreed on before
// anything in it is called.
#include "WindowModule.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text/Descriptor.h"
#include "core/text/Escaping.h"

// The program's own ELF header, as the linker places it: the module must be built for the same machine and class.
extern const ElfW(Ehdr) __ehdr_start;

namespace WindowModule {

namespace {

// Far above the module (some 10 MB with its debugging information) and below what would hurt to map.
constexpr off_t LargestModule = off_t(512) << 20;
constexpr int MostProgramHeaders = 64;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool readAt(int descriptor, void *buffer, std::size_t size, off_t offset)
{
    auto *bytes = static_cast<char *>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(descriptor, bytes, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// Whether offset + size lies within a file of fileSize bytes, without overflow.
bool within(ElfW(Off) offset, ElfW(Xword) size, off_t fileSize)
{
    const auto end = static_cast<ElfW(Off)>(fileSize);
    return offset <= end && size <= end - offset;
}

// What is wrong with the file open at descriptor as a module for this program, or an empty text. The dynamic loader
// maps each loadable segment from the file: a segment that reaches past its end would fault when touched (SIGBUS).
QString fault(int descriptor)
{
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0)
        return systemError(errno);
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("a FIFO, not a library");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("a folder, not a library");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");
    if (status.st_size == 0)
        return QStringLiteral("empty");
    if (status.st_size > LargestModule)
        return QStringLiteral("too large for the window's module (%1 bytes)").arg(status.st_size);
    ElfW(Ehdr) header{};
    if (status.st_size < off_t(sizeof header) || !readAt(descriptor, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return QStringLiteral("not a library");
    if (header.e_ident[EI_CLASS] != __ehdr_start.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != __ehdr_start.e_ident[EI_DATA] || header.e_machine != __ehdr_start.e_machine)
        return QStringLiteral("built for another kind of machine");
    if (header.e_type != ET_DYN)
        return QStringLiteral("not a shared library");
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum > MostProgramHeaders ||
        !within(header.e_phoff, ElfW(Xword)(header.e_phnum) * sizeof(ElfW(Phdr)), status.st_size))
        return QStringLiteral("cut short or damaged");
    ElfW(Phdr) segments[MostProgramHeaders];
    if (!readAt(descriptor, segments, header.e_phnum * sizeof(ElfW(Phdr)), off_t(header.e_phoff)))
        return QStringLiteral("cut short or damaged");
    for (int i = 0; i < header.e_phnum; ++i) {
        const ElfW(Phdr) &segment = segments[i];
        if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) &&
            !within(segment.p_offset, segment.p_filesz, status.st_size))
            return QStringLiteral("cut short or damaged");
    }
    return {};
}

// The interface the loaded module exports, if it is the structure of WindowStart.h and not some other thing of the
// same name.
std::variant<const KestravaWindowInterface *, Refusal> interfaceOf(void *module)
{
    void *symbol = ::dlsym(module, KESTRAVA_WINDOW_INTERFACE);
    Dl_info info{};
    void *found = nullptr;
    if (!symbol || ::dladdr1(symbol, &info, &found, RTLD_DL_SYMENT) == 0 || !found)
        return Refusal{QStringLiteral("no " KESTRAVA_WINDOW_INTERFACE)};
    const auto *entry = static_cast<const ElfW(Sym) *>(found);
    // The version comes first in every version of the structure: it is read before the size is judged, so that a
    // module of another version is called that. The symbol's type is read alike in both ELF classes.
    if (ELF64_ST_TYPE(entry->st_info) != STT_OBJECT || entry->st_size < sizeof(KestravaWindowInterface::version))
        return Refusal{QStringLiteral("a " KESTRAVA_WINDOW_INTERFACE " of another kind")};
    const auto *interface = static_cast<const KestravaWindowInterface *>(symbol);
    if (interface->version != KestravaWindowInterfaceVersion)
        return Refusal{QStringLiteral("interface version %1, this program needs %2")
                           .arg(interface->version)
                           .arg(KestravaWindowInterfaceVersion)};
    if (entry->st_size != sizeof(KestravaWindowInterface))
        return Refusal{QStringLiteral("a " KESTRAVA_WINDOW_INTERFACE " of another kind")};
    if (!interface->main)
        return Refusal{QStringLiteral("no entry")};
    return interface;
}

} // namespace

QByteArray path()
{
    char self[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (size <= 0)
        return {};
    const QByteArray program(self, size);
    const QByteArray folder = program.left(program.lastIndexOf('/') + 1);
    const QByteArray beside = folder + KESTRAVA_WINDOW_MODULE;
    if (::access(beside.constData(), F_OK) == 0)
        return beside;
    return folder + KESTRAVA_WINDOW_MODULE_DIR "/" KESTRAVA_WINDOW_MODULE;
}

std::variant<const KestravaWindowInterface *, Refusal> load(const QByteArray &path)
{
    // Non-blocking: opening a FIFO for reading would wait for a writer.
    const Descriptor file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return Refusal{systemError(errno)};
    if (const QString wrong = fault(file.get()); !wrong.isEmpty())
        return Refusal{wrong};
    // The dynamic loader opens the checked file itself, through the descriptor's own name.
    const QByteArray opened = "/proc/self/fd/" + QByteArray::number(file.get());
    // RTLD_LAZY binds lazily only what is not the module's own: the module is linked with -z now, so each symbol it
    // uses is bound here or the load fails. Binding Qt's GUI libraries whole at once as well (RTLD_NOW) cost some
    // 2 million instructions before the first frame.
    void *module = ::dlopen(opened.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        // dlerror() names the descriptor's path first: what follows it is the loader's reason.
        QString reason = Escaping::decodeArgument(::dlerror());
        if (reason.startsWith(QString::fromLatin1(opened + ": ")))
            reason.remove(0, opened.size() + 2);
        return Refusal{reason};
    }
    return interfaceOf(module);
}

} // namespace WindowModule
