# Unicode text work on generated prose in five scripts (twin of runes.zyl).
seed = 23


def rnd():
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed // 65536


def script(c):
    n = ord(c)
    if n < 128:
        return "ascii"
    if n < 0x250:
        return "latin"
    if 0x370 <= n < 0x400:
        return "greek"
    if 0x400 <= n < 0x500:
        return "cyrillic"
    if 0x4E00 <= n < 0xA000:
        return "cjk"
    return "other"


def wrap(words, width):
    lines, line, used = [], [], 0
    for w in words:
        n = len(w)
        if used > 0 and used + 1 + n > width:
            lines.append(" ".join(line))
            line = []
            used = 0
        if used > 0:
            used += 1
        line.append(w)
        used += n
    if line:
        lines.append(" ".join(line))
    return lines


def main():
    syllables = ["ka", "lé", "mö", "ñu", "ça", "rå", "ωμ", "λα", "жи", "дя", "東", "京", "語", "ø", "zé", "ти", "ан", "να", "to", "é"]
    words = []
    left = 9
    for _ in range(400000):
        n = 1 + rnd() % 4
        w = "".join(syllables[rnd() % len(syllables)] for _ in range(n))
        if rnd() % 7 == 0:
            w = w[0].upper() + w[1:]
        if rnd() % 50 == 0:
            w = w + "🎉"
        left -= 1
        if left == 0:
            w = w + "."
            left = 9 + rnd() % 7
        words.append(w)
    text = " ".join(words)
    print(f"{len(text)} characters, {len(text.encode())} bytes, {len(words)} words")
    freq = {}
    scripts = {}
    for c in text:
        freq[c] = freq.get(c, 0) + 1
        s = script(c)
        scripts[s] = scripts.get(s, 0) + 1
    top = sorted(freq, key=lambda c: (-freq[c], ord(c)))
    print("commonest: " + " ".join(f"{c}={freq[c]}" for c in top[:12]))
    print("scripts: " + " ".join(f"{s}={scripts[s]}" for s in sorted(scripts)))
    counts = {}
    capitals = palindromes = 0
    longest = ""
    for w in words:
        bare = w.replace(".", "").replace("🎉", "")
        folded = bare.lower()
        if folded != bare:
            capitals += 1
        counts[folded] = counts.get(folded, 0) + 1
        if len(folded) > 2 and folded == folded[::-1]:
            palindromes += 1
            if len(folded) > len(longest) or (len(folded) == len(longest) and folded < longest):
                longest = folded
    best = sorted(counts, key=lambda w: (-counts[w], w))
    print(f"{len(counts)} distinct words, {capitals} capitalised; most common: " + " ".join(f"{w}={counts[w]}" for w in best[:5]))
    print(f"{palindromes} palindromes, the longest {longest} ({longest.upper()})")
    lines = wrap(words, 60)
    print(f"{len(lines)} lines of at most 60 characters:")
    for line in lines[:3]:
        print(f"  |{line:<60}|")
    print(f"  |{lines[-1]:<60}|")


main()
