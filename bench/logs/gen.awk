# An access log of LINES lines (default 500,000): client addresses drawn
# evenly from 260,000 (about 222,000 of them seen), paths from a few static
# files and 2,000 item pages, mostly answered 200. The minimal standard
# generator draws, so every run writes the same bytes.
function rnd(n) { seed = (seed * 16807) % 2147483647; return int(seed / 1024) % n }
BEGIN {
    if (!lines) lines = 500000
    seed = 4242
    split("/index.html /static/app.js /static/site.css /favicon.ico /login /api/search", fixed, " ")
    split("GET GET GET GET POST", verbs, " ")
    for (i = 0; i < lines; i++) {
        a = rnd(260000)
        addr = sprintf("10.%d.%d.%d", int(a / 65536), int(a / 256) % 256, a % 256)
        if (rnd(3) == 0) path = fixed[1 + rnd(6)]
        else path = sprintf("/api/items/%d", rnd(2000))
        r = rnd(100)
        status = r < 90 ? 200 : (r < 97 ? 404 : 500)
        size = status == 200 ? 200 + rnd(20000) : 150 + rnd(100)
        printf "%s - - [29/Dec/2026:%02d:%02d:%02d +0000] \"%s %s HTTP/1.1\" %d %d \"-\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n",
            addr, rnd(24), rnd(60), rnd(60), verbs[1 + rnd(5)], path, status, size
    }
}
