// The task-per-request server's twin with net/http: the same count of
// primes, the same call to a second server in the same program.
package main

import (
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"strconv"
)

func primesBelow(n int) int {
	count := 0
	for k := 2; k < n; k++ {
		prime := true
		for d := 2; d*d <= k; d++ {
			if k%d == 0 {
				prime = false
				break
			}
		}
		if prime {
			count++
		}
	}
	return count
}

func plain(w http.ResponseWriter, status int, body string) {
	w.Header().Set("Content-Type", "text/plain; charset=utf-8")
	w.WriteHeader(status)
	io.WriteString(w, body)
}

func main() {
	bl, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	go http.Serve(bl, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		plain(w, 200, "echo "+r.URL.Query().Get("x"))
	}))
	backend := "http://" + bl.Addr().String()
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	http.Serve(ln, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		switch r.URL.Path {
		case "/quick":
			plain(w, 200, "quick\n")
			return
		case "/work":
		default:
			plain(w, 404, "not found\n")
			return
		}
		n := 1000
		if q, ok := r.URL.Query()["n"]; ok {
			v, err := strconv.Atoi(q[0])
			if err != nil {
				plain(w, 400, "n wants a whole number\n")
				return
			}
			n = v
		}
		if n < 0 || n > 100000 {
			plain(w, 400, "n out of range\n")
			return
		}
		c := primesBelow(n)
		res, err := http.Get(fmt.Sprintf("%s/echo?x=%d", backend, c))
		if err != nil {
			plain(w, 502, "backend down\n")
			return
		}
		b, _ := io.ReadAll(res.Body)
		res.Body.Close()
		plain(w, 200, fmt.Sprintf("primes below %d: %d; backend: %s\n", n, c, b))
	}))
}
