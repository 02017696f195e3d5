# Writes two generated packages of about LINES lines in 50 files under OUT:
# OUT/pkg, and OUT/pkg2 with one changed signature. Every function calls
# base.util, and each module has a test. Used by api.sh and query.sh.
import os, sys
out, lines = sys.argv[1], int(sys.argv[2])
files = 50
per_file = lines // files
fns = max(1, per_file // 8)
def write(root, changed):
    os.makedirs(f"{root}/base", exist_ok=True)
    with open(f"{root}/base/base.zyl", "w") as f:
        f.write("pub fn util(n int) int\n    n + 1\n")
        if changed:
            f.write("\npub fn spare(n int, m int) int\n    n + m\n")
        else:
            f.write("\npub fn spare(n int) int\n    n\n")
    body = []
    for m in range(1, files - 1):
        mod = f"m{m}"
        os.makedirs(f"{root}/{mod}", exist_ok=True)
        with open(f"{root}/{mod}/{mod}.zyl", "w") as f:
            f.write("use base\n\n")
            for k in range(fns):
                f.write(f"pub fn f{k}(x int) int\n    a := base.util(x)\n    b := a * 2 + {k}\n"
                        f"    if b > 100\n        return a\n    b - a\n\n")
            f.write(f"@test\nfn t_{mod}()\n    assert(f0(1) > 0)\n")
        body.append(f"    total += {mod}.f0(1)")
    with open(f"{root}/main.zyl", "w") as f:
        for m in range(1, files - 1):
            f.write(f"use m{m}\n")
        f.write("use base\n\nfn main()\n    mut total := 0\n")
        f.write("\n".join(body) + "\n    print(total + base.util(2))\n")
write(f"{out}/pkg", False)
write(f"{out}/pkg2", True)
