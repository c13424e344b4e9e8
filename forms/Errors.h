// The runtime's typed errors, and the one routine that goes on past them.
#pragma once

#include <stdexcept>

namespace forms {

// Runtime errors the program can raise. A handler that catches nothing lets them end the program (Application).
class RuntimeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// "Type mismatch": text that is not a number where a number is required.
class TypeMismatch : public RuntimeError
{
public:
    using RuntimeError::RuntimeError;
};

// "Overflow": a number outside the range of its type.
class Overflow : public RuntimeError
{
public:
    using RuntimeError::RuntimeError;
};

// "Invalid property value": for example a list index or a selection outside the control's range.
class InvalidPropertyValue : public RuntimeError
{
public:
    using RuntimeError::RuntimeError;
};

// Runs one step of a routine that goes on after a failing step; the failure is dropped.
template <typename Step> void resumeNext(Step &&step)
{
    try {
        step();
    } catch (const RuntimeError &) {
    }
}

} // namespace forms
