# The parser rows of rows.zyl that Go's library lacks: tomllib and PyYAML.
import sys
import tomllib

import yaml

row = sys.argv[1]
if row == "toml_small":
    docs = [f'title = "demo"\n[server]\nhost = "localhost"\nport = {8080 + k}\ntags = ["a", "b", "c"]\n[db]\nuser = "admin"\nmax = 20\n' for k in range(10)]
    n = 0
    for i in range(20000):
        v = tomllib.loads(docs[i % 10])
        n += v["server"]["port"] + len(v["db"]["user"].encode())
    print(f"toml_small: {n}")
elif row == "yaml_small":
    docs = [f"title: demo\nserver:\n  host: localhost\n  port: {8080 + k}\n  tags: [a, b, c]\ndb:\n  user: admin\n  max: 20\n" for k in range(10)]
    n = 0
    for i in range(2500):
        v = yaml.safe_load(docs[i % 10])
        n += v["server"]["port"] + len(v["db"]["user"].encode())
    print(f"yaml_small: {n}")
else:
    sys.exit(f"no row {row}")
