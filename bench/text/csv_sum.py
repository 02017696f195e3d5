# The twin of csv_sum.zyl with Python's csv module.
import csv, sys
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    rows = list(csv.reader(f))
fields = ids = 0
by_city = {}
for r in rows:
    fields += len(r)
    try:
        ids += int(r[0])
    except ValueError:
        pass
    by_city[r[2]] = by_city.get(r[2], 0) + 1
squares = sum(n * n for n in by_city.values())
print("%d rows, %d fields, ids %d, %d cities, sum of squared counts %d" % (len(rows), fields, ids, len(by_city), squares))
