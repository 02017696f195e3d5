#!/usr/bin/env bash
# Measures what each compiler source costs to compile and writes the table
# the build forms its batches from (cmake/unity_costs.txt; see zyl_unity in
# CMakeLists.txt). Two cold builds of this checkout, run at once: file by
# file, and in batches. A file's cost alone, less what its target's batch
# pays once, is what the file adds to a batch; that shared part comes from
# comparing each batch with the sum of its files alone.
# Usage: bench/unity_costs.sh [JOBS] [OUT]   (OUT defaults to the table)
# Or, from finished runs of bench/build_time.sh (ZYL_TESTS=OFF; the first
# with ZYL_UNITY=OFF, the others in batches, perhaps of other sizes):
#   bench/unity_costs.sh --from ALONE_DIR BATCH_DIR... [OUT]
# Each batch build adds its batches to the fit of what a batch pays once,
# which one build's batches leave uncertain by half or more on a loaded
# machine.
# Or, to correct the table by what its batches cost in finished batch builds
# of bench/build_time.sh (the test areas' batches too; what a batch of an
# area pays once is the table's row test_AREA):
#   bench/unity_costs.sh --adjust BATCH_DIR... [OUT]
# Each batch's cost is compared with what the table says of it, both taken
# relative to all of the build's batches (so that the machine's load drops
# out), and the files of a batch that cost more or less than the table says
# are scaled so that it would say the batch's cost; a file in several builds
# takes the geometric mean of its scales. A file the table lacks gets what
# its batch cost beyond the rest. Measured alone, and with a target's share
# fitted to a few batches, the table leaves a batch off by a third either way.
set -eu
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" = --adjust ]; then
    shift
    BATCH=""
    OUT="$HERE/cmake/unity_costs.txt"
    for a in "$@"; do
        if [ -d "$a" ]; then BATCH="$BATCH${BATCH:+:}$a"; else OUT="$a"; fi
    done
    python3 - "$HERE/cmake/unity_costs.txt" "$BATCH" "$OUT" <<'EOF'
import math, os, re, sys
table, batch_dirs, out = sys.argv[1:4]

head, cost, order = [], {}, []
for line in open(table):
    if line.startswith("#") or not line.strip():
        if not order:
            head.append(line)
        continue
    name, v = line.split()
    cost[name] = int(v) / 100
    order.append(name)

UNI = re.compile(r"^(?:compiler/[^/]+|tests)/CMakeFiles/([^/]+)\.dir/Unity/[^/]+\.cxx\.o$")

def rel(path):
    # A source's path from the checkout: compiler/... or tests/unit/...
    k = max(path.rfind("/compiler/"), path.rfind("/tests/unit/"))
    return path[k + 1:]

scales = {}  # source -> [scale, one per build]
new = {}     # source -> [cost, one per build], of files the table lacks
for one in batch_dirs.split(":"):
    rows = []
    for line in open(os.path.join(one, "steps.tsv")):
        t, obj = line.rstrip("\n").split("\t")
        m = UNI.match(obj)
        if not m:
            continue
        files, size = [], {}
        for inc in open(os.path.join(one, obj[:-2])):
            g = re.match(r'#include "(.*)"', inc)
            if g:
                files.append(rel(g.group(1)))
                size[files[-1]] = os.path.getsize(g.group(1)) if os.path.exists(g.group(1)) else 1
        rows.append((float(t), m.group(1), files, size))

    def said(tg, fs):
        return cost.get(tg, 0) + sum(cost.get(f, 0) for f in fs)

    known = [(t, said(tg, fs)) for t, tg, fs, _ in rows if all(f in cost for f in fs)]
    load = sum(t for t, _ in known) / sum(p for _, p in known)
    for t, tg, fs, size in rows:
        t /= load
        share = cost.get(tg, 0)
        adds = sum(cost[f] for f in fs if f in cost)
        lack = [f for f in fs if f not in cost]
        if lack:
            # What the batch cost beyond the rest, shared by bytes.
            rest = max(t - share - adds, 0.1 * len(lack))
            total = sum(size[f] for f in lack)
            for f in lack:
                new.setdefault(f, []).append(rest * size[f] / total)
        elif adds > 0:
            # The batch's files take all of its difference, each scale kept
            # between a third and three times what the table said.
            k = min(max((t - share) / adds, 1 / 3), 3)
            for f in fs:
                scales.setdefault(f, []).append(k)

for f, ks in scales.items():
    cost[f] *= math.exp(sum(math.log(k) for k in ks) / len(ks))
for f, cs in new.items():
    cost[f] = sum(cs) / len(cs)
    order.append(f)
with open(out, "w") as o:
    o.writelines(head)
    files = ("compiler/", "tests/unit/")
    for n in sorted(n for n in order if not n.startswith(files)):
        o.write("%s %d\n" % (n, round(cost[n] * 100)))
    for n in sorted(n for n in order if n.startswith(files)):
        o.write("%s %d\n" % (n, round(cost[n] * 100)))
print("unity_costs: %d files scaled, %d added -> %s" % (len(scales), len(new), out))
EOF
    exit 0
fi
if [ "${1:-}" = --from ]; then
    ALONE="$2"
    shift 2
    BATCH=""
    OUT="$HERE/cmake/unity_costs.txt"
    for a in "$@"; do
        if [ -d "$a" ]; then BATCH="$BATCH${BATCH:+:}$a"; else OUT="$a"; fi
    done
else
    JOBS="${1:-4}"
    OUT="${2:-$HERE/cmake/unity_costs.txt}"
    TMP="$(mktemp -d)"
    trap 'rm -rf "$TMP"' EXIT
    ALONE="$TMP/alone"
    BATCH="$TMP/batch"
    # Each file must stand alone for the first; a failed build says which.
    ZYL_CMAKE_FLAGS="-DZYL_UNITY=OFF -DZYL_TESTS=OFF" "$HERE/bench/build_time.sh" "$ALONE" "$JOBS" 1 >"$TMP/alone.txt" &
    a=$!
    ZYL_CMAKE_FLAGS="-DZYL_TESTS=OFF" "$HERE/bench/build_time.sh" "$BATCH" "$JOBS" 1 >"$TMP/batch.txt" &
    b=$!
    wait $a
    wait $b
fi
python3 - "$ALONE" "$BATCH" "$OUT" <<'EOF'
import os, re, sys
alone_dir, batch_dir, out = sys.argv[1:4]

def steps(d):
    rows = {}
    for line in open(os.path.join(d, "steps.tsv")):
        t, obj = line.rstrip("\n").split("\t")
        rows[obj] = float(t)
    return rows

# An object of a file: compiler/M/CMakeFiles/TARGET.dir/REL.cpp.o
OBJ = re.compile(r"^(compiler/[^/]+)/CMakeFiles/([^/]+)\.dir/(.+\.cpp)\.o$")
alone = {}    # source path -> CPU s
target_of = {}
for obj, t in steps(alone_dir).items():
    m = OBJ.match(obj)
    if m:
        src = m.group(1) + "/" + m.group(3)
        alone[src] = t
        target_of[src] = m.group(2)

# A batch: compiler/M/CMakeFiles/TARGET.dir/Unity/unity_GROUP_cxx.cxx.o; its
# files are the includes of the .cxx beside it.
UNI = re.compile(r"^compiler/[^/]+/CMakeFiles/([^/]+)\.dir/Unity/[^/]+\.cxx\.o$")
batches = {}  # target -> [(cost, [sources])], of every batch build
for one in batch_dir.split(":"):
    for obj, t in steps(one).items():
        m = UNI.match(obj)
        if not m:
            continue
        files = []
        for line in open(os.path.join(one, obj[:-2])):
            inc = re.match(r'#include "(.*)"', line)
            if inc:
                path = inc.group(1)
                k = path.rfind("/compiler/")
                files.append(path[k + 1:])
        batches.setdefault(m.group(1), []).append((t, files))

# What a target's batch pays once (F): a batch costs F plus what each of its
# files adds, a file's cost alone less its part of F, which is at most half
# of it (a file that reads fewer headers than most of its module's pays less
# than F alone, but still adds to a batch). F is fitted to the batches.
def adds(t, f):
    return t - min(f, t / 2)

shared = {}
for target in sorted(set(target_of.values())):
    rows = [(t, [alone[f] for f in files]) for t, files in batches.get(target, [])
            if len(files) > 1 and all(f in alone for f in files)]
    fs = [alone[f] for f in alone if target_of[f] == target]
    if not rows:
        # One batch or none: its cheapest file is mostly headers.
        shared[target] = min(fs) / 2
        continue
    best = None
    for i in range(0, 301):
        f = i / 100
        err = sum((f + sum(adds(a, f) for a in al) - t) ** 2 for t, al in rows)
        if best is None or err < best[0]:
            best = (err, f)
    shared[target] = best[1]

with open(out, "w") as o:
    o.write("# CPU cost of compiling the compiler's sources, in hundredths of a second,\n")
    o.write("# written by bench/unity_costs.sh: a target's row is what each batch of it\n")
    o.write("# pays once, a file's row what the file adds to its batch.\n")
    for target in sorted(shared):
        o.write("%s %d\n" % (target, round(shared[target] * 100)))
    for src in sorted(alone):
        own = adds(alone[src], shared[target_of[src]])
        o.write("%s %d\n" % (src, round(own * 100)))
print("unity_costs: %d targets, %d files -> %s" % (len(shared), len(alone), out))
EOF
