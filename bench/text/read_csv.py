import csv, sys
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    rows = list(csv.reader(f))
fields = sum(len(r) for r in rows)
size = sum(len(x.encode()) for r in rows for x in r)
print("%d rows, %d fields, %d bytes" % (len(rows), fields, size))
