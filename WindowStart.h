// The one entry point of the window's module, which the program loads only when a window is to be shown.
#pragma once

extern "C" {

// What the program hands the window's module: plain C, so that no object of the program's own code crosses.
struct KestravaWindowStart
{
    // The command line, for the application object; argc lives as long as the program.
    int *argc;
    char **argv;
    // The word to type once the window is active, in UTF-8; empty for none.
    const char *word;
    // The line that says there is no display to open, in UTF-8: said where Qt finds none while the application
    // is made.
    const char *noDisplay;
    // The X display named on the command line (-display NAME), in UTF-8; empty where none is named.
    const char *display;
    // The session this start holds (the hand-over was looked for before the module was loaded) and how it is
    // served: `listen` is called once the first frame is shown, and calls `requested` with each word (UTF-8,
    // empty: just come back) that another start hands over.
    void *session;
    void (*listen)(void *session, void (*requested)(const char *word));
};

// What the module exports, under the name kestrava_window_interface: the version of this interface it was built
// with, then its entry. The program reads the version before it calls anything; a module of another version is
// refused. Count the version up whenever KestravaWindowStart, this structure or what the core's rooms the module
// binds to (text and table) offer changes in a way an older module or program would misread.
struct KestravaWindowInterface
{
    // First in every version of this structure.
    unsigned version;
    // Makes the application, shows the lookup window and runs until it ends; returns the exit status.
    int (*main)(const KestravaWindowStart *start);
};

} // extern "C"

inline constexpr unsigned KestravaWindowInterfaceVersion = 1;

// The module's file name, and where it lies relative to the program: beside it in the build tree, in
// KESTRAVA_WINDOW_MODULE_DIR (set at configure time) when installed.
#define KESTRAVA_WINDOW_MODULE "kestrava-window.so"
// The name of its one exported symbol.
#define KESTRAVA_WINDOW_INTERFACE "kestrava_window_interface"
