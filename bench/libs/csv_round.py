import csv, io

def fmt(rows):
    b = io.StringIO()
    csv.writer(b, lineterminator="\r\n").writerows(rows)
    return b.getvalue()

n = 200000
cities = ["Zürich", "São Paulo", "Oslo", "Kraków", "Lyon", "東京"]
rows = []
for i in range(n):
    name = 'Smith, J. "%d"' % (i % 97) if i % 5 == 0 else "name%d" % (i % 1009)
    note = "line one\nline two %d" % i if i % 11 == 0 else "plain note number %d for the record" % (i % 313)
    rows.append([str(i), name, cities[i % 6], str(i * 31 % 100000), "%d.%d" % ((i % 1000) * 3, i % 10), note, "x%d" % (i % 7), "tail-%d" % i])
text = fmt(rows)
back = list(csv.reader(io.StringIO(text, newline="")))
fields = sum(len(r) for r in back)
total = sum(int(r[3]) for r in back)
again = fmt(back)
size = sum(len(f.encode()) for r in back for f in r)
print("%d rows, %d fields of %d bytes, sum %d, same %s" % (len(back), fields, size, total, str(again == text).lower()))
