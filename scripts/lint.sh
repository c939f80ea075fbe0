#!/usr/bin/env bash
# The checks that need no build, each failing the script on its own:
#   format  every C++ file under src, tests, bench and tools as clang-format (.clang-format) writes it
#   tidy    clang-tidy (.clang-tidy) without a finding over src/*.cpp; a file found clean before, with
#           the same preprocessed text, flags, configuration and clang-tidy, is not checked again
#           (the clean keys stay in ~/.cache/pointrel-tidy, or POINTREL_TIDY_CACHE)
# scripts/lint.sh runs both; scripts/lint.sh format (or tidy) runs one.
source "$(dirname "$0")/common.sh"
install_packages lint
cd "$ROOT"
what="${1:-all}"

if [[ "$what" == all || "$what" == format ]]; then
    echo "== clang-format: src, tests, bench, tools =="
    unformatted=()
    while IFS= read -r -d '' file; do
        clang-format --dry-run --Werror "$file" 2>/dev/null || unformatted+=("$file")
    done < <(find src tests bench tools -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
    if ((${#unformatted[@]})); then
        for file in "${unformatted[@]}"; do
            diff -u --label "$file" --label "$file (clang-format)" "$file" <(clang-format "$file") || true
        done
        echo "Not as clang-format writes them (clang-format -i FILE): ${unformatted[*]}" >&2
        exit 1
    fi
fi

if [[ "$what" == all || "$what" == tidy ]]; then
    echo "== clang-tidy: src =="
    configure
    # The protocol code wayland-scanner makes, which the Wayland backend includes (none without it).
    cmake --build "$BUILD" --target pointrel_wayland_protocols >/dev/null 2>&1 || true
    start=$SECONDS
    python3 "$ROOT/scripts/tidy_cached.py" "$ROOT" "$BUILD" ${POINTREL_TIDY_CACHE:+"$POINTREL_TIDY_CACHE"}
    echo "clang-tidy: no findings in $((SECONDS - start)) s"
fi
