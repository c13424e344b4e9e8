#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), builds, then starts the program, runs every test, or benchmarks.
#   ./build.sh start   build and start kestrava
#   ./build.sh test    build and run every test (format check, normal build, then an AddressSanitizer + UBSan build)
#   ./build.sh bench   build and run the benchmarks, printing a table
# Each command gives its build all of its options every time, so the commands work in any order.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_PACKAGES=(g++ make cmake pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland
                qt6-translations-l10n fonts-noto-cjk fonts-dejavu-core)
TEST_PACKAGES=(xvfb xauth xdotool openbox x11-utils libbenchmark-dev appstream desktop-file-utils dpkg-dev valgrind
               clang-format lintian weston at-spi2-core python3-pyatspi dbus tmux vim neovim emacs-nox
               elpa-eglot)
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

build() {  # build DIR [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

# Fails, naming them, when the checked-in .clang-format would change any C++ file.
check_format() {
    local unformatted=()
    while IFS= read -r -d '' file; do
        clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
    done < <(git ls-files -z '*.cpp' '*.h' 2>/dev/null || find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)
    if ((${#unformatted[@]})); then
        echo "Not formatted as .clang-format says (run clang-format -i on them): ${unformatted[*]}" >&2
        exit 1
    fi
}

case "${1:-}" in
start)
    install_missing "${BUILD_PACKAGES[@]}"
    build build -DBUILD_TESTING=OFF -DKESTRAVA_BENCH=OFF -DKESTRAVA_SANITIZE=OFF -DKESTRAVA_WERROR=OFF
    exec build/kestrava
    ;;
test)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    check_format
    build build -DBUILD_TESTING=ON -DKESTRAVA_BENCH=ON -DKESTRAVA_SANITIZE=OFF -DKESTRAVA_WERROR=ON
    (cd build && ctest --output-on-failure --no-tests=error -j1)
    build build-asan -DBUILD_TESTING=ON -DKESTRAVA_BENCH=OFF -DKESTRAVA_SANITIZE=ON -DKESTRAVA_WERROR=ON
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --no-tests=error -j1)
    ;;
bench)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    build build -DBUILD_TESTING=ON -DKESTRAVA_BENCH=ON -DKESTRAVA_SANITIZE=OFF -DKESTRAVA_WERROR=OFF
    exec bench/run.sh build
    ;;
*)
    echo "usage: $0 start|test|bench" >&2
    exit 2
    ;;
esac
