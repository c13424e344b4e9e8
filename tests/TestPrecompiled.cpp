// The library that owns the tests' precompiled header; it has no code of its own.
