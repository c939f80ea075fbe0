# Shared by the README's two commands: installs what is missing and builds.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${POINTREL_BUILD:-$ROOT/build}"

# install_packages: what building and running needs; install_packages test (or lint): what the tests
# (or the format and tidy checks) need on top.
install_packages() {
    local lists=("$ROOT/scripts/packages-run.txt") missing=()
    [[ "${1:-}" == test ]] && lists+=("$ROOT/scripts/packages-test.txt")
    [[ "${1:-}" == lint ]] && lists+=("$ROOT/scripts/packages-lint.txt")
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done < <(cat "${lists[@]}")
    if ((${#missing[@]})); then
        local sudo=()
        [[ $(id -u) -ne 0 ]] && sudo=(sudo)
        echo "Installing: ${missing[*]}"
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# configure [cmake options]: also writes compile_commands.json, which clang-tidy reads.
# POINTREL_WERROR=ON (as CI sets it) turns compiler warnings into errors.
configure() {
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE="${POINTREL_BUILD_TYPE:-RelWithDebInfo}" \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPOINTREL_WERROR="${POINTREL_WERROR:-OFF}" "$@" >/dev/null
}

# build [cmake options]
build() {
    configure "$@"
    cmake --build "$BUILD" -j"$(nproc)"
}
