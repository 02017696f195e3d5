import csv, io, sys

seed = 2024
def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536

def money(x):
    cents = round(x * 100)
    whole, frac = divmod(cents, 100)
    return "{:,}.{:02d}".format(whole, frac)

def main():
    regions = ["north", "south", "east", "west", "central"]
    products = ["widget", "gadget", "gizmo", "doohickey", "sprocket", "flange", "bolt"]
    first = ["Ada", "Brian", "Chen", "Dana", "Emil", "Fatima", "Goran"]
    last = ["Smith", "Jones", "Li", "Okafor", "Novak"]
    rows = ["date,region,product,customer,qty,unit_price"]
    for i in range(200000):
        month = rnd() % 12 + 1
        day = rnd() % 28 + 1
        region = regions[rnd() % len(regions)]
        product = products[rnd() % len(products)]
        l = last[rnd() % len(last)]
        f = first[rnd() % len(first)]
        qty = rnd() % 40 + 1
        cents = rnd() % 5000 + 99
        rows.append('2026-%02d-%02d,%s,%s,"%s, %s",%d,%d.%02d' % (month, day, region, product, l, f, qty, cents // 100, cents % 100))
    text = "\n".join(rows) + "\n"
    table = list(csv.reader(io.StringIO(text)))
    groups = {}
    months = {}
    customers = set()
    for r in table[1:]:
        qty = int(r[4])
        price = float(r[5])
        amount = qty * price
        key = r[1] + "/" + r[2]
        g = groups.get(key)
        if g is None:
            g = groups[key] = [0, 0, 0.0, 0.0]
        g[0] += 1
        g[1] += qty
        g[2] += amount
        if amount > g[3]:
            g[3] = amount
        months[r[0][:7]] = months.get(r[0][:7], 0.0) + amount
        customers.add(r[3])
    keys = sorted(groups, key=lambda k: (-groups[k][2], k))
    total = 0.0
    for k in keys:
        total += groups[k][2]
    out = []
    out.append("%-20s %7s %8s %15s %9s %9s %6s" % ("region/product", "orders", "units", "revenue", "avg", "best", "share"))
    for k in keys:
        g = groups[k]
        share = g[2] * 100 / total
        out.append("%-20s %7d %8d %15s %9.2f %9.2f %5.2f%%" % (k, g[0], g[1], money(g[2]), g[2] / g[0], g[3], share))
    for m in sorted(months):
        out.append("%s %15s" % (m, money(months[m])))
    out.append("%d orders, %d customers, total %s" % (len(table) - 1, len(customers), money(total)))
    sys.stdout.write("\n".join(out) + "\n")

main()
