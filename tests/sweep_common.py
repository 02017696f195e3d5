"""What the sweeps share: their command line, where a line's code ends and the documents' programs."""
import os
import re
import sys


def command_line(doc, name, opts, modes=(), words=False):
    """(ROOT, ZYL_EXE, opts, mode, words) of `NAME [MODE] ZYL_EXE [--flag value]... [WORD...]`.

    The usage line is the last but one of the script's doc; opts holds each
    flag's default and gets the values given; a mode is one of the flags
    in modes, given first; words are the rest when the script takes them.
    """
    root = os.environ.get("ZYL_ROOT") or sys.exit(f"{name}: ZYL_ROOT is not set")
    usage = doc.strip().splitlines()[-2]
    args = sys.argv[1:]
    mode = args.pop(0) if args and args[0] in modes else ""
    if not args or args[0].startswith("-"):
        sys.exit(usage)
    exe = os.path.abspath(args.pop(0))
    rest = []
    while args:
        flag = args.pop(0)
        if flag in opts and args:
            opts[flag] = args.pop(0)
        elif words and not flag.startswith("-"):
            rest.append(flag)
        else:
            sys.exit(usage)
    return root, exe, opts, mode, rest


def code_end(line):
    """Where the line's comment starts, outside strings and characters; its length without one."""
    quoted, i = False, 0
    while i < len(line):
        if line[i] == "\\" and quoted:
            i += 2
            continue
        if line[i] == '"':
            quoted = not quoted
        elif line[i] == "'" and not quoted:
            # A character: `'#'`, `'\n'`, `'\''`.
            close = line.find("'", i + (3 if line[i + 1:i + 2] == "\\" else 2))
            i = close if close > 0 else i
        elif line[i] == "#" and not quoted:
            return i
        i += 1
    return len(line)


def doc_programs(root, folder):
    """Every ```zyl block of README.md and docs/, each written as FOLDER/TAG/main.zyl."""
    docs = [os.path.join(root, "README.md")] + sorted(
        os.path.join(d, n) for d, _, names in os.walk(os.path.join(root, "docs")) for n in names if n.endswith(".md"))
    out = []
    for doc in docs:
        with open(doc, encoding="utf-8") as f:
            lines = f.read().split("\n")
        inside, start, body = False, 0, []
        for i, line in enumerate(lines, 1):
            if not inside and re.match(r"^\s*```zyl\s*$", line):
                inside, start, body = True, i, []
            elif inside and re.match(r"^\s*```\s*$", line):
                inside = False
                tag = "%s-%d" % (os.path.relpath(doc, root).replace("/", "_"), start)
                path = os.path.join(folder, tag, "main.zyl")
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write("\n".join(body) + "\n")
                out.append(path)
            elif inside:
                body.append(line)
    return out
