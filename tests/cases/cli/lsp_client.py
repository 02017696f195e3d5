#!/usr/bin/env python3
"""Drives `zyl lsp` as an editor does, over a program of two modules, and
holds what it publishes against `zyl check --json` on the same texts: the
same spans, the message followed by the help. Usage: lsp_client.py ZYL lsp.

A module's file is checked as part of the program that uses it (no
"program has no `main` function"), and an edit of the module's buffer,
unsaved, re-publishes the diagnostics of the file that uses it."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

MAIN = """use geo

fn main()
    print(geo.area(2.0, 3.0))
    print(add(1, "two"))

fn add(a int, b int) int
    a + b
"""
SHAPES = """pub fn area(w float, h float) float
    w * h
"""
# An editor may keep a file's byte-order mark as the buffer's first
# character; the `use` on that line still counts, as in `zyl check`.
MARKED = """\ufeffuse std.nothere
fn main()
    print(add(1,  "two"))

fn add(a int, b int) int
    a + b
"""
RENAMED = SHAPES.replace("area", "surface")
BROKEN = SHAPES.replace("w * h", "w * h + \"x\"")

failed = False


def check(what, ok, got):
    global failed
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failed = True
        print("     got: " + json.dumps(got))


class Server:
    def __init__(self, argv):
        self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 100

    def send(self, message):
        body = json.dumps(dict(message, jsonrpc="2.0")).encode()
        self.p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.p.stdin.flush()

    def read(self):
        length = None
        while True:
            line = self.p.stdout.readline()
            if not line:
                sys.exit("FAIL the server ended")
            line = line.strip()
            if not line:
                break
            key, _, value = line.decode().partition(":")
            if key.lower() == "content-length":
                length = int(value)
        return json.loads(self.p.stdout.read(length))

    def settle(self):
        """The diagnostics published, by uri, up to the answer of a request
        sent after what is being waited for: the server handles messages in
        order."""
        self.next_id += 1
        self.send({"id": self.next_id, "method": "zyl/barrier"})
        published = {}
        while True:
            m = self.read()
            if m.get("id") == self.next_id:
                return published
            if m.get("method") == "textDocument/publishDiagnostics":
                published[m["params"]["uri"]] = m["params"]["diagnostics"]


def expected(zyl, root, texts, rel):
    """What `zyl check --json` says of the file `rel` in a copy of the
    program with these texts, in the protocol's form."""
    copy = tempfile.mkdtemp()
    shutil.copytree(root, copy, dirs_exist_ok=True)
    for name, text in texts.items():
        with open(os.path.join(copy, name), "w", encoding="utf-8") as f:
            f.write(text)
    r = subprocess.run([zyl, "check", "--json", "--no-fix", rel], cwd=copy, capture_output=True, text=True)
    out = []
    for line in r.stderr.splitlines():
        d = json.loads(line)
        if "rule" not in d:
            continue
        message = d["message"] + ("\nhelp: " + d["help"] if "help" in d else "")
        out.append({"range": {"start": {"line": d["line"] - 1, "character": d["col"] - 1},
                              "end": {"line": d["end_line"] - 1, "character": d["end_col"] - 1}},
                    "severity": 2 if d["severity"] == "warning" else 1,
                    "code": d["rule"], "source": "zyl", "message": message})
    return out


def main():
    zyl, args = sys.argv[1], sys.argv[2:]
    root = tempfile.mkdtemp()
    os.mkdir(os.path.join(root, "geo"))
    files = {"main.zyl": MAIN, "geo/shapes.zyl": SHAPES}
    for name, text in files.items():
        with open(os.path.join(root, name), "w") as f:
            f.write(text)
    uri = {name: "file://" + os.path.join(root, name).replace(" ", "%20") for name in files}
    s = Server([zyl] + args)
    s.send({"id": 0, "method": "textDocument/formatting", "params": {"textDocument": {"uri": "file:///x.zyl"}}})
    got = s.read()
    check("a request before initialize is refused (-32002)", got.get("error", {}).get("code") == -32002, got)
    s.send({"id": 1, "method": "initialize", "params": {"rootUri": "file://" + root, "capabilities": {}}})
    s.read()
    s.send({"method": "initialized", "params": {}})

    def open_doc(name):
        s.send({"method": "textDocument/didOpen",
                "params": {"textDocument": {"uri": uri[name], "languageId": "zyl", "version": 1,
                                            "text": files[name]}}})

    def change(name, text, version):
        s.send({"method": "textDocument/didChange",
                "params": {"textDocument": {"uri": uri[name], "version": version}, "contentChanges": [{"text": text}]}})

    open_doc("geo/shapes.zyl")
    got = s.settle()
    check("a module's file, opened alone, is clean (no mod.main.1)", got.get(uri["geo/shapes.zyl"]) == [], got)

    open_doc("main.zyl")
    got = s.settle()
    want = expected(zyl, root, {}, "main.zyl")
    check("the main file gets zyl check's span and message plus help",
          len(want) == 1 and want[0]["code"] == "expr.call.2" and got.get(uri["main.zyl"]) == want, got)

    change("geo/shapes.zyl", RENAMED, 2)
    got = s.settle()
    want = expected(zyl, root, {"geo/shapes.zyl": RENAMED}, "main.zyl")
    check("an unsaved edit of the module re-publishes the file that uses it",
          len(want) == 1 and want[0]["code"] == "mod.use.2" and got.get(uri["main.zyl"]) == want
          and got.get(uri["geo/shapes.zyl"]) == [], got)

    change("geo/shapes.zyl", BROKEN, 3)
    got = s.settle()
    want = expected(zyl, root, {"geo/shapes.zyl": BROKEN}, "geo/shapes.zyl")
    check("the module's own error, as zyl check of the module file gives it",
          len(want) == 1 and want[0]["code"] == "trait.op.3" and got.get(uri["geo/shapes.zyl"]) == want, got)

    s.send({"method": "textDocument/didClose", "params": {"textDocument": {"uri": uri["geo/shapes.zyl"]}}})
    got = s.settle()
    want = expected(zyl, root, {}, "main.zyl")
    check("closing the module's buffer puts the file on disk back under the main file",
          got.get(uri["geo/shapes.zyl"]) == [] and got.get(uri["main.zyl"]) == want, got)

    open_doc("geo/shapes.zyl")
    alone = "fn main()\n    print(1)\n"
    change("main.zyl", alone, 4)
    got = s.settle()
    want = expected(zyl, root, {"main.zyl": alone}, "geo/shapes.zyl")
    check("dropping the `use` re-publishes the module's file as the program it now is",
          len(want) == 1 and want[0]["code"] == "mod.main.1" and got.get(uri["geo/shapes.zyl"]) == want, got)

    s.send({"method": "textDocument/didClose", "params": {"textDocument": {"uri": uri["main.zyl"]}}})
    got = s.settle()
    check("closing the main file's buffer makes the module part of the file on disk again",
          got.get(uri["geo/shapes.zyl"]) == [] and got.get(uri["main.zyl"]) == [], got)

    # The check skips the mark, as `zyl check` skips it in the file; the
    # editor counts it as the first character of line 0, so the spans there
    # start one later, and formatting keeps it as `zyl fmt --stdout` does.
    marked_root = tempfile.mkdtemp()
    marked = os.path.join(marked_root, "main.zyl")
    with open(marked, "w", encoding="utf-8") as f:
        f.write(MARKED)
    marked_uri = "file://" + marked
    s.send({"method": "textDocument/didOpen",
            "params": {"textDocument": {"uri": marked_uri, "languageId": "zyl", "version": 1, "text": MARKED}}})
    got = s.settle()
    want = expected(zyl, marked_root, {}, "main.zyl")
    for d in want:
        for end in ("start", "end"):
            if d["range"][end]["line"] == 0:
                d["range"][end]["character"] += 1
    check("a buffer that starts with a byte-order mark gets zyl check's diagnostics, line 0 one character on",
          [d["code"] for d in want] == ["std.use.1", "expr.call.2"] and want[0]["range"]["start"]["character"] == 9
          and got.get(marked_uri) == want, got)
    s.send({"id": 4, "method": "textDocument/formatting", "params": {"textDocument": {"uri": marked_uri}}})
    got = s.read()
    formatted = subprocess.run([zyl, "fmt", "--stdout", marked], capture_output=True, text=True, encoding="utf-8").stdout
    edits = got.get("result") or [{}]
    check("formatting a marked buffer formats the text after the mark and keeps it",
          len(edits) == 1 and "add(1, " in formatted and formatted.startswith("\ufeff")
          and edits[0].get("newText") == formatted
          and edits[0].get("range", {}).get("end") == {"line": MARKED.count("\n"), "character": 0}, got)

    s.send({"id": 2, "method": "shutdown"})
    s.read()
    s.send({"id": 3, "method": "textDocument/formatting", "params": {"textDocument": {"uri": uri["main.zyl"]}}})
    got = s.read()
    check("a request after shutdown is refused (-32600)", got.get("error", {}).get("code") == -32600, got)
    s.send({"method": "exit"})
    check("the server ends with status 0 after shutdown and exit", s.p.wait(timeout=120) == 0, s.p.returncode)
    sys.exit(1 if failed else 0)


main()
