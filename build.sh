#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), builds, then starts the program, runs every test, or benchmarks.
#   ./build.sh start   build and start kestrava
#   ./build.sh test    build and run every test (normal build, then an AddressSanitizer + UBSan build)
#   ./build.sh bench   build and run the benchmarks, printing a table
set -euo pipefail
cd "$(dirname "$0")"

BUILD_PACKAGES=(g++ make cmake pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins fonts-noto-cjk fonts-dejavu-core)
TEST_PACKAGES=(xvfb xauth xdotool openbox x11-utils libbenchmark-dev appstream desktop-file-utils dpkg-dev valgrind)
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

case "${1:-}" in
start)
    install_missing "${BUILD_PACKAGES[@]}"
    build build -DBUILD_TESTING=OFF -DKESTRAVA_BENCH=OFF
    exec build/kestrava
    ;;
test)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build build
    (cd build && ctest --output-on-failure -j1)
    build build-asan -DKESTRAVA_SANITIZE=ON -DKESTRAVA_BENCH=OFF
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j1)
    ;;
bench)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    build build
    exec bench/run.sh build
    ;;
*)
    echo "usage: $0 start|test|bench" >&2
    exit 2
    ;;
esac
