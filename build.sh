#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), builds, then starts the program, runs every test, or benchmarks.
#   ./build.sh start   build and start kestrava
#   ./build.sh test    build and run every test (format check, normal build, then an AddressSanitizer + UBSan build)
#   ./build.sh bench   build and run the benchmarks, printing a table
#   ./build.sh vsix    pack the VS Code extension into build/kestrava-VERSION.vsix (npm and its registry, once)
# Each command gives its build all of its options every time, so the commands work in any order.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_PACKAGES=(g++ make cmake ccache pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland
                libxcb1-dev qt6-translations-l10n fonts-noto-cjk fonts-dejavu-core)
TEST_PACKAGES=(xvfb xauth xdotool openbox x11-utils libbenchmark-dev appstream desktop-file-utils dpkg-dev valgrind
               clang-format lintian weston at-spi2-core python3-pyatspi dbus tmux vim neovim emacs-nox
               elpa-eglot kate dbus-x11 nasm chromium build-essential python3 libkrb5-dev)
BENCH_PACKAGES=(hyperfine time)

install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        if [ "$(id -u)" -ne 0 ]; then
            echo "These packages are missing; run this command as root to install them: ${missing[*]}" >&2
            exit 1
        fi
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# The compiler cache serves every build directory and every clone: paths below the checkout count relative to it
# and the folder a compiler runs in is left out of the key. It takes the headers a file read from the compiler's own
# list, so a file it has not seen is compiled once, not run through the preprocessor first.
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1
export CCACHE_DEPEND=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime

build() {  # build DIR [cmake options...]
    local dir=$1; shift
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null || return
    cmake --build "$dir" -j"$(nproc)"
}

# Runs a build's tests, as many at once as the machine has cores (the tests wait for states, each X test on a
# display of its own); a run that finds no test fails.
run_tests() {  # run_tests DIR [ctest options...]
    local dir=$1; shift
    (cd "$dir" && ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@")
}

# Fails, naming them, when the checked-in .clang-format would change any C++ file. One clang-format reads them all
# and names each place it would change as FILE:LINE:COLUMN: error: ...
check_format() {
    local report unformatted
    report=$( (git ls-files -z '*.cpp' '*.h' 2>/dev/null ||
               find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0) |
             xargs -0 clang-format --dry-run -Werror 2>&1 >/dev/null) && return
    unformatted=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u | paste -sd ' ')
    echo "Not formatted as .clang-format says (run clang-format -i on them): ${unformatted:-$report}" >&2
    exit 1
}

case "${1:-}" in
start)
    install_missing "${BUILD_PACKAGES[@]}"
    build build -DBUILD_TESTING=OFF -DKESTRAVA_BENCH=OFF -DKESTRAVA_SANITIZE=OFF -DKESTRAVA_WERROR=OFF
    exec build/kestrava
    ;;
test)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    # The VS Code test installs its tools with npm; Debian's npm only where no other Node.js brings one.
    command -v npm >/dev/null || install_missing npm
    check_format
    # The benchmarks are built and run by "bench". The sanitizers are there for the program's own code: the build
    # instruments it and leaves out the tests labelled "outside" (the Debian package with dpkg and lintian, the
    # compositor, valgrind), which judge the program with other programs' eyes and find nothing more when it is
    # instrumented; -LE outside keeps the run to the same choice. The tests' objects are the normal build's, from
    # the compiler cache.
    build build -DBUILD_TESTING=ON -DKESTRAVA_BENCH=OFF -DKESTRAVA_SANITIZE=OFF -DKESTRAVA_WERROR=ON
    build build-asan -DBUILD_TESTING=ON -DKESTRAVA_BENCH=OFF -DKESTRAVA_SANITIZE=ON -DKESTRAVA_WERROR=ON
    # Both runs at once, each line marked with its build: the tests spend most of their time waiting for a display,
    # a window or a program, not computing. In the sanitizer build a leak fails its test: CTest gives every test
    # LeakSanitizer's options with the suppressions of tests/lsan.supp (tests/CMakeLists.txt).
    status=0
    run_tests build 2>&1 | sed -u 's/^/build: /' &
    normal=$!
    UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan -LE outside 2>&1 |
        sed -u 's/^/build-asan: /' || status=$?
    wait "$normal" || status=$?
    exit "$status"
    ;;
bench)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    build build -DBUILD_TESTING=ON -DKESTRAVA_BENCH=ON -DKESTRAVA_SANITIZE=OFF -DKESTRAVA_WERROR=OFF
    exec bench/run.sh build
    ;;
vsix)
    vsix=$(editors/vscode/build-vsix.sh build)
    echo "$vsix: code --install-extension installs it; -DKESTRAVA_VSIX=$vsix puts it into the Debian package"
    ;;
*)
    echo "usage: $0 start|test|bench|vsix" >&2
    exit 2
    ;;
esac
