# The Json peer: Python's json module, walking the value as bench/text/json.zyl does.
import json, sys
def walk(v):
    if isinstance(v, str): return len(v.encode()) + 1
    if isinstance(v, list): return 1 + sum(walk(x) for x in v)
    if isinstance(v, dict): return 1 + sum(len(k.encode()) + walk(x) for k, x in v.items())
    return 1
with open(sys.argv[1], encoding="utf-8") as f:
    v = json.loads(f.read())
print("walk %d" % walk(v))
