import json, sys

seed = 77
def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536

def main():
    colors = ["blue", "green", "red"]
    kinds = ["web", "worker", "batch", "cache"]
    levels = ["debug", "info", "warn"]
    cpus = ["0.25", "0.75", "1.25"]
    parts = []
    for i in range(30000):
        on = "false" if rnd() % 5 == 0 else "true"
        reps = rnd() % 4
        tag1 = kinds[rnd() % len(kinds)]
        tag2 = colors[rnd() % len(colors)]
        level = levels[rnd() % len(levels)]
        cpu = cpus[rnd() % len(cpus)]
        mem = (rnd() % 8 + 1) * 256
        parts.append('  {"name": "svc-%05d", "port": %d, "replicas": %d, "enabled": %s,\n   "tags": ["%s", "%s"], "env": {"LOG": "%s", "REGION": "eu-%d"},\n   "limits": {"cpu": %s, "mem_mb": %d}}' % (i, 8000 + i, reps, on, tag1, tag2, level, i % 7, cpu, mem))
    text = '{"version": 3, "services": [\n' + ",\n".join(parts) + "\n]}\n"
    doc = json.loads(text)
    kept = []
    dropped = raised = 0
    total_cpu = 0.0
    for s in doc["services"]:
        if not s["enabled"]:
            dropped += 1
            continue
        t = dict(s)
        t["port"] = s["port"] + 1000
        if s["replicas"] < 2:
            t["replicas"] = 2
            raised += 1
        t["tags"] = [g.upper() for g in s["tags"]] + ["MANAGED"]
        t["env"]["ZONE"] = "%s.zone-%d" % (s["name"], s["port"] % 3)
        t["limits"]["cpu"] = s["limits"]["cpu"] * 2
        total_cpu += t["limits"]["cpu"]
        kept.append(t)
    result = json.dumps({"version": 4, "services": kept}, separators=(",", ":"))
    data = result.encode()
    total = 0
    for b in data:
        total = (total * 31 + b) % 1000000007
    sys.stdout.write(result[:600] + "\n")
    sys.stdout.write("%d kept, %d dropped, %d raised, cpu %.2f\n" % (len(kept), dropped, raised, total_cpu))
    sys.stdout.write("%d bytes, sum %d\n" % (len(data), total))

main()
