// The sanitizers' settings a test passes on to the real program it starts with an environment of its own.
#pragma once

#include <QProcessEnvironment>
#include <QString>

// environment with the sanitizers' settings of the test's own environment added: in the sanitizer build the
// program is judged as the test is, LeakSanitizer with the same suppressions.
inline QProcessEnvironment withSanitizerSettings(QProcessEnvironment environment)
{
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString variable = QString::fromLatin1(name);
        if (own.contains(variable))
            environment.insert(variable, own.value(variable));
    }
    return environment;
}
