#!/usr/bin/env python3
"""clang-tidy over the sources under src/, skipping every file already found clean.

A file is clean for a key made of what clang-tidy sees: the preprocessed source (every header it
includes, without line markers), its compiler flags with the checkout's own path taken out, the
.clang-tidy file and clang-tidy's version. Clean keys are kept outside the checkout, so a later run
on the same machine (CI in a fresh clone among them) checks only what changed.

usage: tidy_cached.py ROOT BUILD_DIR [CACHE_DIR]
Prints every finding; exits 1 when any file has one.
"""
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys


def compile_arguments(entry):
    if "arguments" in entry:
        args = list(entry["arguments"])
    else:
        args = shlex.split(entry["command"])
    # A compiler launcher (ccache) in front of the compiler.
    while args and os.path.basename(args[0]) == "ccache":
        args.pop(0)
    return args


def preprocess_arguments(args, source):
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        if arg in ("-c", source) or arg.startswith("-Werror"):
            continue
        out.append(arg)
    return out + ["-E", "-P", "-w", source]


def key_of(entry, root, common):
    source = entry["file"]
    args = compile_arguments(entry)
    pre = subprocess.run(preprocess_arguments(args, source), cwd=entry["directory"],
                         capture_output=True, check=False)
    if pre.returncode != 0:
        return None  # let clang-tidy itself report what is wrong
    digest = hashlib.sha256(common)
    digest.update(os.path.relpath(source, root).encode())
    digest.update(" ".join(args[1:]).replace(root, "<root>").encode())
    digest.update(pre.stdout.replace(root.encode(), b"<root>"))
    return digest.hexdigest()


def main():
    root = os.path.realpath(sys.argv[1])
    build = os.path.realpath(sys.argv[2])
    cache = sys.argv[3] if len(sys.argv) > 3 else os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "pointrel-tidy")
    os.makedirs(cache, exist_ok=True)

    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = [e for e in json.load(f)
                   if os.path.realpath(e["file"]).startswith(os.path.join(root, "src") + os.sep)
                   and e["file"].endswith(".cpp")]
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        common = version + f.read()

    workers = os.cpu_count() or 1
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        keys = list(pool.map(lambda e: key_of(e, root, common), entries))
    todo = [(e, k) for e, k in zip(entries, keys) if not (k and os.path.exists(os.path.join(cache, k)))]
    print(f"clang-tidy: {len(todo)} of {len(entries)} files changed since they were last found clean",
          flush=True)

    def tidy(item):
        entry, key = item
        run = subprocess.run(["clang-tidy", "-p", build, "--quiet", entry["file"]],
                             capture_output=True, text=True, check=False)
        lines = [line for line in (run.stdout + run.stderr).splitlines()
                 if not line.strip().endswith(("warnings generated.", "warning generated."))]
        clean = run.returncode == 0 and not any(": warning: " in l or ": error: " in l for l in lines)
        if clean and key:
            with open(os.path.join(cache, key), "w", encoding="utf-8") as marker:
                marker.write(os.path.relpath(entry["file"], root) + "\n")
        return clean, lines

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for clean, lines in pool.map(tidy, todo):
            if not clean:
                failed += 1
                print("\n".join(lines), flush=True)
    if failed:
        print(f"clang-tidy: findings in {failed} files", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
