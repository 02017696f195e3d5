# Every command that writes a file, on a real full disk: a 200 KiB tmpfs in
# a private mount namespace. Each file there was written whole before the
# disk filled; after each command it must be as it was, with nothing left
# beside it, and the error must name the path and the reason.
# Usage: sh full_tmpfs.sh EXE
if [ "${1:-}" != --inside ]; then
  exec unshare -m sh "$0" --inside "$@"
fi
exe="$2"
mount --make-rprivate / 2>/dev/null
disk="$TMPDIR/disk"
src="$TMPDIR/src"
mkdir -p "$disk" "$src/mod" || exit 1
mount -t tmpfs -o size=200k tmpfs "$disk" || exit 1
cd "$src" || exit 1

printf 'fn main()\n    print("the old build")\n' >app.zyl
printf 'pub export c fn add(a int, b int) int\n    return a + b\n\nfn main()\n    print(add(1, 2))\n' >exports.zyl
"$exe" build app.zyl -o "$disk/app" || exit 1
"$exe" header exports.zyl -o "$disk/exports.h" || exit 1
printf 'fn main()\n    x := 1+2\n    print(x)\n' >"$disk/fmt.zyl"
(cd "$disk" && "$exe" new --no-agent pol >/dev/null 2>&1) || exit 1
mkdir "$disk/old" && printf 'zyl 0.1\npackage old\n' >"$disk/old/zyl.pkg"
ZYL_TRACE_OUT="$disk/app.trace" "$exe" run --trace app.zyl >/dev/null 2>&1 || exit 1
printf 'previous grants\n' >"$disk/policy.txt"
# What's left of the disk, taken by one file.
cat /dev/zero >"$disk/fill" 2>/dev/null
cp -R "$disk" "$TMPDIR/before"
printf 'fn main()\n    print("the new build")\n' >app.zyl
printf 'pub export c fn add(a int, b int) int\n    return a + b\n\npub export c fn sub(a int, b int) int\n    return a - b\n\nfn main()\n    print(add(1, 2))\n' >exports.zyl

# A row: what is written, then the command that writes it.
rows() {
  while IFS='|' read -r what cmd; do
    echo "== $what"
    (eval "$cmd") >/dev/null 2>"$TMPDIR/err"
    echo "status $?"
    head -n 1 "$TMPDIR/err"
  done
}
rows <<'ROWS'
build -o, from the cache|"$exe" build app.zyl -o "$disk/app"
build --no-cache -o|"$exe" build --no-cache app.zyl -o "$disk/app"
header -o|"$exe" header exports.zyl -o "$disk/exports.h"
fmt|"$exe" fmt "$disk/fmt.zyl"
check --policy-out|"$exe" check "$disk/pol" --policy-out "$disk/policy.txt"
new|cd "$disk" && "$exe" new proj
run --trace|ZYL_TRACE_OUT="$disk/app.trace" "$exe" run --trace app.zyl 2>"$TMPDIR/trace"; s=$?; grep -v '^trace: \(summary\|the events go\)' "$TMPDIR/trace" >&2; exit $s
ROWS

echo "== the disk afterwards"
"$disk/app"
diff -r "$TMPDIR/before" "$disk" && echo "every file as it was, nothing beside them"

echo "== the disk made read-only"
mount -o remount,ro "$disk" || exit 1
rows <<'ROWS'
fix --migrate|cd "$disk/old" && "$exe" fix --migrate
build -o|"$exe" build app.zyl -o "$disk/app"
ROWS
diff -r "$TMPDIR/before" "$disk" && echo "every file as it was"
