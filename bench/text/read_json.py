# Python's json module on a JSON file, walked as bench/text/json.zyl and
# yaml.zyl walk their values: the peer of parse_json, and of std.yaml on the
# same data written as JSON (Python's standard library has no YAML reader).
import json, sys
def walk(v):
    if isinstance(v, str): return len(v.encode()) + 1
    if isinstance(v, list): return 1 + sum(walk(x) for x in v)
    if isinstance(v, dict): return 1 + sum(len(k.encode()) + walk(x) for k, x in v.items())
    return 1
with open(sys.argv[1], encoding="utf-8") as f:
    v = json.load(f)
print("walk %d" % walk(v))
