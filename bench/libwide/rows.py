# The parser rows of rows.zyl that Go's library lacks: tomllib and PyYAML.
import sys
import tomllib

import yaml

TOML = 'title = "demo"\n[server]\nhost = "localhost"\nport = {port}\ntags = ["a", "b", "c"]\n[db]\nuser = "admin"\nmax = 20\n'
YAML = "title: demo\nserver:\n  host: localhost\n  port: {port}\n  tags: [a, b, c]\ndb:\n  user: admin\n  max: 20\n"
# row: (parser, document with the port left open, parses)
ROWS = {"toml_small": (tomllib.loads, TOML, 20000), "yaml_small": (yaml.safe_load, YAML, 2500)}

row = sys.argv[1]
if row not in ROWS:
    sys.exit(f"no row {row}")
load, doc, count = ROWS[row]
docs = [doc.replace("{port}", str(8080 + k)) for k in range(10)]
n = 0
for i in range(count):
    v = load(docs[i % 10])
    n += v["server"]["port"] + len(v["db"]["user"].encode())
print(f"{row}: {n}")
