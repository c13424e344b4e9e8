// Loads the window's module: the file checked before the dynamic loader maps it, the interface agreed on before
// anything in it is called.
#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

#include "WindowStart.h"

namespace WindowModule {

// The module's file: beside the program in the build tree, or where it is installed relative to the program.
// Found from the program's own file (/proc/self/exe, links resolved), never from the environment or the current
// folder; empty if the program's file cannot be read.
QByteArray path();

// Why a module was refused, in one line without the path: "a FIFO, not a library", "interface version 2, this
// program needs 1", the dynamic loader's message.
struct Refusal
{
    QString reason;
};

// The module at path, opened once and checked on that descriptor (a regular file of a sane size, an ELF shared
// object for this machine whose loaded parts lie within the file), then loaded through the same descriptor, so
// nothing swapped in at the path in between is loaded. Its interface's version must be this program's.
std::variant<const KestravaWindowInterface *, Refusal> load(const QByteArray &path);

} // namespace WindowModule
