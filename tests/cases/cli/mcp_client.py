#!/usr/bin/env python3
"""Drives `zyl mcp` as an agent does: a call whose program runs until it is
ended is cancelled, and the server must end the program (its whole process
group), answer the next request while the call is winding down, and send no
response for the cancelled call. Usage: mcp_client.py ZYL mcp.

Every wait is on an event (a line, a file, the server's end) bounded by a
limit far above what any machine needs; the verdict never reads a clock."""
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time

LIMIT_S = 120
MARKS = []  # the marks of the servers started, for the clean-up of a failure


def fail(why):
    print("FAIL: " + why)
    # What a failed server left running is ended here, not left behind.
    for mark in MARKS:
        for pid in marked_pids(mark):
            try:
                os.kill(pid, 9)
            except OSError:
                pass
    sys.exit(1)


def marked_pids(mark):
    """The processes that carry `mark` in their environment."""
    pids = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open("/proc/" + d + "/environ", "rb") as f:
                if mark.encode() in f.read():
                    pids.append(int(d))
        except OSError:
            pass
    return pids


def wait_for(what, test):
    end = time.monotonic() + LIMIT_S
    while not test():
        if time.monotonic() > end:
            fail("no " + what + " within " + str(LIMIT_S) + " s")
        time.sleep(0.05)


def main():
    zyl, args = sys.argv[1], sys.argv[2:]
    scratch = tempfile.mkdtemp()
    started = os.path.join(scratch, "has started")  # an argument with a blank
    mark = "ZYL_MCP_CLIENT_MARK=" + os.path.basename(scratch)
    env = dict(os.environ)
    env["ZYL_MCP_CLIENT_MARK"] = os.path.basename(scratch)
    MARKS.append(mark)
    server = subprocess.Popen([zyl] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    lines = queue.Queue()

    def read():
        for line in server.stdout:
            lines.put(json.loads(line))
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()

    def send(message):
        server.stdin.write((json.dumps(message) + "\n").encode())
        server.stdin.flush()

    def answer():
        try:
            got = lines.get(timeout=LIMIT_S)
        except queue.Empty:
            fail("no answer within " + str(LIMIT_S) + " s")
        if got is None:
            fail("the server ended early")
        return got

    send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {}})
    if answer().get("id") != 1:
        fail("initialize not answered first")
    send({"jsonrpc": "2.0", "id": 2, "method": "tools/call",
          "params": {"name": "zyl_run",
                     "arguments": {"path": "mcp_input/sleep.zyl", "args": [started], "timeout_ms": 3600000}}})
    wait_for("start of the program", lambda: os.path.exists(started))
    # What the call runs (the program, and `zyl run` while it lasts).
    if not [p for p in marked_pids(mark) if p != server.pid]:
        fail("the call's processes are not found")
    send({"jsonrpc": "2.0", "method": "notifications/cancelled", "params": {"requestId": 2, "reason": "test"}})
    send({"jsonrpc": "2.0", "id": 3, "method": "ping"})
    got = answer()
    if got != {"jsonrpc": "2.0", "id": 3, "result": {}}:
        fail("the ping after the cancel got " + json.dumps(got))
    print("ping answered")
    # The server ends once its calls have: the cancelled one must have.
    server.stdin.close()
    rest = []
    while True:
        got = lines.get(timeout=LIMIT_S)
        if got is None:
            break
        rest.append(got)
    if rest:
        fail("a cancelled call was answered: " + json.dumps(rest))
    if server.wait(timeout=LIMIT_S) != 0:
        fail("the server's status is " + str(server.returncode))
    wait_for("end of the call's processes", lambda: not marked_pids(mark))
    print("cancelled call ended, no response for it")

    # A server ended by a signal ends the calls under way with it.
    env["ZYL_MCP_CLIENT_MARK"] = os.path.basename(scratch) + "-term"
    mark = "ZYL_MCP_CLIENT_MARK=" + env["ZYL_MCP_CLIENT_MARK"]
    MARKS.append(mark)
    started = os.path.join(scratch, "started again")
    server = subprocess.Popen([zyl] + args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    send({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
          "params": {"name": "zyl_run",
                     "arguments": {"path": "mcp_input/sleep.zyl", "args": [started], "timeout_ms": 3600000}}})
    wait_for("start of the program", lambda: os.path.exists(started))
    server.terminate()
    server.wait(timeout=LIMIT_S)
    wait_for("end of the call's processes after the server's", lambda: not marked_pids(mark))
    print("a terminated server's call ended with it")


main()
