#!/usr/bin/env python3
"""Times shell commands in interleaved rounds: each round runs every command once, in forward order on
even rounds and backward on odd ones, so that a change in the shared machine's load during the
measurement falls on every command alike instead of on whichever ran while it lasted (as it does when
each command's runs come one after the other). Writes the medians in hyperfine's JSON shape.

    interleaved.py --runs N [--warmup W] --export-json FILE [--fresh NAME PATH ...]
                   -n NAME COMMAND [-n NAME COMMAND ...]

COMMAND runs under bash -c; its output is its own business (redirect it in the command). Prints one line
per command on standard error.

--fresh NAME PATH removes PATH before every run of NAME, outside its timing, so that the command writes
a new file rather than truncating the one its last run wrote. On ext4 that truncation is no cost of the
command: a file written over a truncated one is flushed as it is closed, and truncating it again waits
for that flush (about 23 ms for a 36 MB file here, 8 ms for 10 MB), in the shell's open before the
command starts.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, required=True)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--export-json", required=True)
    parser.add_argument("-n", nargs=2, action="append", metavar=("NAME", "COMMAND"), required=True)
    parser.add_argument("--fresh", nargs=2, action="append", default=[], metavar=("NAME", "PATH"))
    args = parser.parse_args()
    fresh = {}
    for name, path in args.fresh:
        fresh.setdefault(name, []).append(path)

    commands = args.n
    times = {name: [] for name, _ in commands}
    for round_number in range(args.warmup + args.runs):
        order = commands if round_number % 2 == 0 else list(reversed(commands))
        for name, command in order:
            for path in fresh.get(name, []):
                if os.path.exists(path):
                    os.remove(path)
            start = time.perf_counter()
            done = subprocess.run(["bash", "-c", command], stdin=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
            if done.returncode != 0:
                sys.exit("%s ended with status %d: %s" % (name, done.returncode, command))
            if round_number >= args.warmup:
                times[name].append(elapsed)

    results = []
    for name, _ in commands:
        runs = times[name]
        results.append({"command": name, "median": statistics.median(runs), "min": min(runs),
                        "max": max(runs), "times": runs})
        print("  %-12s median %8.1f ms   min %8.1f ms   max %8.1f ms" %
              (name, statistics.median(runs) * 1e3, min(runs) * 1e3, max(runs) * 1e3), file=sys.stderr)
    with open(args.export_json, "w") as out:
        json.dump({"results": results}, out, indent=1)


if __name__ == "__main__":
    main()
