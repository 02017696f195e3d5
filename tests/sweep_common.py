"""What the sweeps share: their command line and where a line's code ends."""
import os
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
