# The CSV that bench/parsers.sh and bench/csv_mem.sh read: rows of MB
# megabytes with quoted fields (commas, doubled quotes, line breaks),
# non-ASCII text and CRLF line ends, from a fixed seed. rnd goes on from
# where the CSV left it, for the files a caller makes after it.
# Usage: python3 gen_csv.py MB FILE
import sys

seed = 12345


def rnd():
    global seed
    seed = seed * 16807 % 2147483647
    return seed


def write_csv(mb, path):
    lines, size = [], 0
    while size < mb * 1000000:
        i = len(lines)
        row = [str(i), "name %d" % rnd(), '"city, %d"' % (rnd() % 500), str(rnd() % 100000 / 8),
               '"said ""hi"" %d"' % (rnd() % 7) if rnd() % 3 == 0 else "plain", "caf\u00e9 \u4e2d" if rnd() % 5 == 0 else "",
               '"two\nlines"' if rnd() % 11 == 0 else "x"]
        line = ",".join(row)
        lines.append(line)
        size += len(line.encode()) + 2
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    write_csv(int(sys.argv[1]), sys.argv[2])
