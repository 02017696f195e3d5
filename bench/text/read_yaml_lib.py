# The YAML peer where PyYAML is installed: its C loader when it has one,
# walking the value as bench/text/yaml.zyl does.
import sys
import yaml
def walk(v):
    if isinstance(v, str): return len(v.encode()) + 1
    if isinstance(v, list): return 1 + sum(walk(x) for x in v)
    if isinstance(v, dict): return 1 + sum(len(k.encode()) + walk(x) for k, x in v.items())
    return 1
loader = getattr(yaml, "CSafeLoader", yaml.SafeLoader)
with open(sys.argv[1], encoding="utf-8") as f:
    v = yaml.load(f, Loader=loader)
print("walk %d" % walk(v))
