// MASM source files checked from the command line: each read as UTF-8 or GBK, each finding printed as compilers do.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace SourceCheck {

// Exit statuses of --check: nothing found, a finding, a file that could not be read (the highest of them wins).
inline constexpr int Clean = 0;
inline constexpr int Findings = 1;
inline constexpr int Unreadable = 2;

// The largest file read; a MASM program of the 8086's era is a few hundred kilobytes at most.
inline constexpr qsizetype MaxSourceBytes = 16 * 1024 * 1024;

// The text of a file's bytes: UTF-8 (a byte order mark dropped) where they are valid UTF-8, else GB18030, which
// holds GBK; none where they are neither.
std::optional<QString> decoded(const QByteArray &bytes);

// Checks each named file (a name as Escaping::decodeArgument gave it) and writes each finding to standard output as
// "FILE:LINE:COLUMN: 错误: MESSAGE [CODE]", LINE and COLUMN from 1, COLUMN in characters (code points, a tab one).
// A file that cannot be read is named in one line on standard error and the others are still checked. Returns the
// exit status, or Findings where standard output could not take the findings.
int checkFiles(const QStringList &names);

} // namespace SourceCheck
