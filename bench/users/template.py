# Python twin of template.zyl.
def parse(t, at):
    nodes = []
    i = at
    while i < len(t):
        open_ = t.find("{{", i)
        if open_ < 0:
            nodes.append(("text", t[i:]))
            return nodes, len(t)
        if open_ > i:
            nodes.append(("text", t[i:open_]))
        close = t.find("}}", open_)
        if close < 0:
            close = len(t)
        tag = t[open_ + 2:close].strip()
        i = close + 2
        if tag == "/each":
            return nodes, i
        if tag.startswith("#each "):
            body, i = parse(t, i)
            nodes.append(("each", tag[6:].strip(), body))
        else:
            nodes.append(("var", tag))
    return nodes, i


def render(nodes, fields, rec, out):
    for n in nodes:
        if n[0] == "text":
            out.append(n[1])
        elif n[0] == "var":
            out.append(fields.get(n[1], ""))
        else:
            for item in rec["items"]:
                render(n[2], item, rec, out)


def main():
    src = "Dear {{name}},\nyour order #{{id}} ships to {{city}} ({{zip}}).\n{{#each items}}  - {{title}} x{{qty}} at {{price}}\n{{/each}}Total: {{total}}. Thank you, {{name}}!\n"
    nodes, _ = parse(src, 0)
    first = ["Ada", "Brook", "Cyril", "Dana", "Emeka", "Fumiko", "Goran", "Hana"]
    last = ["Lovelace", "Okafor", "Tanaka", "Novak", "Silva", "Jensen"]
    cities = ["Lyon", "Osaka", "Lagos", "Quito", "Tallinn", "Perth", "Ghent"]
    titles = ["lamp", "kettle", "drill", "rope", "atlas", "teapot", "sander", "chess set"]
    seed = 99
    total_len = lines = h = 0
    for r in range(100000):
        seed = (seed * 1103515245 + 12345) % 2147483648
        items = []
        total = 0
        for k in range(1 + seed % 4):
            price = 100 + (seed // (k + 3)) % 9000
            qty = 1 + (seed // (k + 11)) % 3
            total += price * qty
            items.append({"title": titles[(seed // (k + 5)) % len(titles)], "qty": str(qty), "price": f"{price // 100}.{price % 100:02}"})
        fields = {
            "name": f"{first[seed % len(first)]} {last[(seed // 8) % len(last)]}",
            "id": str(r + 100000),
            "city": cities[(seed // 64) % len(cities)],
            "zip": str((seed // 3) % 90000 + 10000),
            "total": f"{total // 100}.{total % 100:02}",
        }
        rec = {"fields": fields, "items": items}
        out = []
        render(nodes, fields, rec, out)
        text = "".join(out)
        total_len += len(text)
        for line in text.splitlines():
            lines += 1
            h = (h * 31 + len(line)) % 1000000007
        if r % 25000 == 0:
            print(text)
    print(f"{lines} lines, {total_len} characters, hash {h}")


main()
