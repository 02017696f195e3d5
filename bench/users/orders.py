# Python twin of orders.zyl.
def money(cents):
    return f"{cents // 100}.{cents % 100:02}"


def main():
    categories = ["tools", "garden", "kitchen", "toys", "books", "paint", "audio", "sport"]
    seed = 2024
    products = {}
    skus = []
    for i in range(2000):
        seed = (seed * 1103515245 + 12345) % 2147483648
        sku = f"P{i:04}"
        products[sku] = {"sku": sku, "category": categories[(seed // 7) % len(categories)],
                         "price": 199 + (seed // 1000) % 9800, "stock": 20 + seed % 80, "sold": 0}
        skus.append(sku)
    lines = []
    for _ in range(1000000):
        seed = (seed * 1103515245 + 12345) % 2147483648
        lines.append((f"cust{(seed // 3) % 300:03}", skus[(seed // 1024) % 2000], 1 + seed % 5))

    accounts = {}
    filled = 0
    for n, (customer, sku, qty) in enumerate(lines):
        if n % 1000 == 999:
            for k in range(50):
                products[skus[(n // 1000 * 37 + k * 41) % 2000]]["stock"] += 40
        acct = accounts.get(customer)
        if acct is None:
            acct = accounts[customer] = {"name": customer, "orders": 0, "units": 0, "spent": 0, "backorders": 0}
        p = products[sku]
        if p["stock"] >= qty:
            p["stock"] -= qty
            p["sold"] += qty
            acct["orders"] += 1
            acct["units"] += qty
            acct["spent"] += qty * p["price"]
            filled += 1
        else:
            acct["backorders"] += 1

    revenue = {}
    units = {}
    for p in products.values():
        revenue[p["category"]] = revenue.get(p["category"], 0) + p["sold"] * p["price"]
        units[p["category"]] = units.get(p["category"], 0) + p["sold"]
    print(f"filled {filled} of {len(lines)} orders")
    print(f"{'category':<10} {'units':>8} {'revenue':>14}")
    for cat in sorted(categories, key=lambda c: (-units.get(c, 0), c)):
        print(f"{cat:<10} {units.get(cat, 0):>8} {money(revenue.get(cat, 0)):>14}")
    ranked = sorted(accounts.values(), key=lambda a: (-a["spent"], a["name"]))
    print(f"{'customer':<10} {'orders':>7} {'units':>7} {'back':>6} {'spent':>12}")
    for a in ranked[:15]:
        print(f"{a['name']:<10} {a['orders']:>7} {a['units']:>7} {a['backorders']:>6} {money(a['spent']):>12}")
    worst = sorted(accounts.values(), key=lambda a: (-a["backorders"], a["name"]))
    print(f"most back orders: {worst[0]['name']} ({worst[0]['backorders']})")
    best = sorted(products.values(), key=lambda p: (-p["sold"] * p["price"], p["sku"]))
    for p in best[:5]:
        print(f"{p['sku']} {p['category']:<8} sold {p['sold']:>5} at {money(p['price']):>7}, {p['stock']:>4} left")
    print(f"out of stock: {sum(1 for p in products.values() if p['stock'] == 0)}")


main()
