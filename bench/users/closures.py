# Python twin of closures.zyl.
def make_scaler(pct):
    return lambda x: x * pct // 100

def main():
    seed = 2024
    orders = []
    for i in range(400000):
        seed = (seed * 1103515245 + 12345) % 2147483648
        a = seed // 65536
        seed = (seed * 1103515245 + 12345) % 2147483648
        b = seed // 65536
        orders.append((i, a % 20 + 1, b % 5000 + 50, (a + b) % 8))
    steps = [lambda x: x + 17, make_scaler(90), lambda x: x - 250 if x > 10000 else x,
             make_scaler(108), lambda x: x % 1000003]
    grand = 0
    for rnd in range(5):
        totals = [o[1] * o[2] for o in orders]
        big = [t for t in totals if t > 20000 + rnd * 1000]
        adjusted = []
        for t in big:
            for f in steps:
                t = f(t)
            adjusted.append(t)
        s = 0
        for x in adjusted:
            s = (s + x) % 1000000007
        grand = (grand + s) % 1000000007
        print(f"round {rnd}: {len(big)} big, sum {s}")
    by_region = [sum(o[1] for o in orders if o[3] == r) for r in range(8)]
    print(f"qty by region {by_region}")
    heavy = sorted((o for o in orders if o[1] >= 18), key=lambda o: -(o[1] * o[2] * 1000000 + o[0]))
    print(f"heaviest {[o[0] for o in heavy[:5]]}")
    evens = [p for p in (o[2] for o in orders if o[0] % 2 == 0) if p % 3 == 0]
    print(f"evens {len(evens)} max {max(evens + [0])} grand {grand}")

main()
