# Python twin of fmt.zyl.
def main():
    n = 400000
    seed = 5
    rows = []
    total = 0.0
    for i in range(n):
        seed = (seed * 1103515245 + 12345) % 2147483648
        r = seed // 65536
        price = r / 7.0 + 0.005
        qty = r % 97
        rate = (i % 1000) / 3.0 - 150.0
        total += price * qty
        rows.append(f"{i:>7} {r:06} {price:>12.3f} {rate:.6f} {price * qty:10.1f} {qty:<3}|")
    text = "\n".join(rows)
    for i in range(0, n, 40000):
        print(rows[i])
    digits = sum(1 for c in text if c.isdigit())
    print(f"{len(text)} bytes, {digits} digits, total {total:.2f}")

main()
