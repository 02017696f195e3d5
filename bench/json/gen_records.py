# A Json file of about MEGABYTES megabytes: records with escapes, non-ASCII
# text, nesting and numbers; the same file on every run.
# Usage: python3 gen_records.py MEGABYTES OUT
import json, sys
mb, path = int(sys.argv[1]), sys.argv[2]
seed, recs, size = 12345, [], 0
def rnd():
    global seed
    seed = seed * 16807 % 2147483647
    return seed
while size < mb * 1000000:
    i = len(recs)
    r = {"id": i, "score": rnd() % 100000 / 8, "name": "user %d \"q\"\t\u00e9\u4e2d" % rnd(),
         "active": rnd() % 2 == 0, "tags": ["t%d" % (rnd() % 50) for _ in range(rnd() % 6)],
         "pos": {"x": rnd() % 1000, "y": rnd() % 1000, "note": None}}
    recs.append(r)
    size += len(json.dumps(r, ensure_ascii=False).encode()) + 2
with open(path, "w", encoding="utf-8") as f:
    f.write(json.dumps(recs, ensure_ascii=False, indent=1))
