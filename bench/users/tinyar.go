package main

import (
	"crypto/sha256"
	"fmt"
	"hash/crc32"
	"os"
	"path/filepath"
	"strings"
	"unicode/utf8"
)

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

type Entry struct {
	name          string
	size, crc, at int
}

func be(n, width int) []byte {
	out := make([]byte, width)
	for i := 0; i < width; i++ {
		out[i] = byte((n >> ((width - 1 - i) * 8)) & 255)
	}
	return out
}

func readBE(data []byte, at, width int) int {
	n := 0
	for i := 0; i < width; i++ {
		n = n<<8 | int(data[at+i])
	}
	return n
}

func readRange(p string, at, n int) ([]byte, error) {
	f, err := os.Open(p)
	if err != nil {
		return nil, err
	}
	defer f.Close()
	buf := make([]byte, n)
	_, err = f.ReadAt(buf, int64(at))
	return buf, err
}

func appendFile(p string, data []byte) error {
	f, err := os.OpenFile(p, os.O_APPEND|os.O_WRONLY|os.O_CREATE, 0o644)
	if err != nil {
		return err
	}
	_, err = f.Write(data)
	f.Close()
	return err
}

func pack(archive, root string, names []string) (int, string) {
	if err := os.WriteFile(archive, append([]byte("TYR1"), be(len(names), 4)...), 0o644); err != nil {
		return 0, archive
	}
	total := 0
	for _, name := range names {
		data, err := os.ReadFile(filepath.Join(root, name))
		if err != nil {
			return 0, name
		}
		h := append(be(len(name), 2), name...)
		h = append(h, be(len(data), 8)...)
		h = append(h, be(int(crc32.ChecksumIEEE(data)), 4)...)
		appendFile(archive, h)
		appendFile(archive, data)
		total += len(data)
	}
	return total, ""
}

func entries(archive string) ([]Entry, string) {
	base := filepath.Base(archive)
	st, err := os.Stat(archive)
	if err != nil {
		return nil, "can't read " + base
	}
	size := int(st.Size())
	if size < 8 {
		return nil, base + " is not an archive"
	}
	head, _ := readRange(archive, 0, 8)
	if string(head[:4]) != "TYR1" {
		return nil, base + " is not an archive"
	}
	count := readBE(head, 4, 4)
	var out []Entry
	at := 8
	for k := 0; k < count; k++ {
		if at+2 > size {
			return nil, fmt.Sprintf("truncated at entry %d", k)
		}
		nb, _ := readRange(archive, at, 2)
		nlen := readBE(nb, 0, 2)
		if at+2+nlen+12 > size {
			return nil, fmt.Sprintf("truncated at entry %d", k)
		}
		h, _ := readRange(archive, at+2, nlen+12)
		if !utf8.Valid(h[:nlen]) {
			return nil, fmt.Sprintf("entry %d has a name that is not UTF-8", k)
		}
		name := string(h[:nlen])
		fsize := readBE(h, nlen, 8)
		dataAt := at + 2 + nlen + 12
		if dataAt+fsize > size {
			return nil, fmt.Sprintf("truncated at entry %d (%s)", k, name)
		}
		out = append(out, Entry{name, fsize, readBE(h, nlen+8, 4), dataAt})
		at = dataAt + fsize
	}
	if at != size {
		return nil, fmt.Sprintf("%d bytes after the last entry", size-at)
	}
	return out, ""
}

func safe(name string) bool {
	if name == "" || strings.HasPrefix(name, "/") || strings.Contains(name, "\\") {
		return false
	}
	for _, part := range strings.Split(name, "/") {
		if part == ".." || part == "." || part == "" {
			return false
		}
	}
	return true
}

const usage = "usage: tinyar pack|list|verify|unpack ARCHIVE [FILES...|FOLDER]"

func tinyar(root string, words []string) int {
	if len(words) < 2 {
		fmt.Fprintln(os.Stderr, usage)
		return 2
	}
	cmd := words[0]
	archive := filepath.Join(root, words[1])
	if cmd == "pack" {
		names := words[2:]
		total, bad := pack(archive, root, names)
		if bad != "" {
			fmt.Fprintf(os.Stderr, "tinyar: %s: can't read or write\n", filepath.Base(bad))
			return 1
		}
		fmt.Printf("packed %d files, %d bytes\n", len(names), total)
		return 0
	}
	if cmd != "list" && cmd != "verify" && cmd != "unpack" {
		fmt.Fprintf(os.Stderr, "tinyar: no command %s; %s\n", cmd, usage)
		return 2
	}
	es, reason := entries(archive)
	if reason != "" {
		fmt.Fprintf(os.Stderr, "tinyar: %s\n", reason)
		return 1
	}
	if cmd == "list" {
		for _, e := range es {
			fmt.Printf("%8d %08x %s\n", e.size, e.crc, e.name)
		}
		fmt.Printf("%d entries\n", len(es))
		return 0
	}
	if cmd == "unpack" {
		if len(words) != 3 {
			fmt.Fprintln(os.Stderr, "tinyar: unpack takes one folder")
			return 2
		}
		for _, e := range es {
			if !safe(e.name) {
				fmt.Fprintf(os.Stderr, "tinyar: refusing the unsafe name %s\n", e.name)
				return 1
			}
		}
	}
	bad := 0
	for _, e := range es {
		data, err := readRange(archive, e.at, e.size)
		if err != nil {
			fmt.Fprintf(os.Stderr, "tinyar: %s: read failed\n", e.name)
			return 1
		}
		if int(crc32.ChecksumIEEE(data)) != e.crc {
			fmt.Fprintf(os.Stderr, "tinyar: %s: checksum differs\n", e.name)
			bad++
			continue
		}
		if cmd == "unpack" {
			to := filepath.Join(root, words[2], e.name)
			if os.MkdirAll(filepath.Dir(to), 0o755) != nil {
				fmt.Fprintf(os.Stderr, "tinyar: can't make %s\n", filepath.Dir(e.name))
				return 1
			}
			if os.WriteFile(to, data, 0o644) != nil {
				fmt.Fprintf(os.Stderr, "tinyar: can't write %s\n", e.name)
				return 1
			}
		}
	}
	if bad > 0 {
		fmt.Printf("%d of %d entries damaged\n", bad, len(es))
		return 1
	}
	word := "ok"
	if cmd == "unpack" {
		word = "unpacked"
	}
	fmt.Printf("%d entries %s\n", len(es), word)
	return 0
}

func makeFiles(root string, r *Rng) []string {
	var names []string
	alphabet := []byte("abcdefghijklmnopqrstuvwxyz \n")
	for i := 0; i < 900; i++ {
		sub := fmt.Sprintf("src/g%d", i%7)
		os.MkdirAll(filepath.Join(root, sub), 0o755)
		n := 0
		if i%40 != 0 {
			n = r.next(96000)
		}
		binary := i%3 == 0
		out := make([]byte, 0, n)
		for j := 0; j < n; j++ {
			if binary {
				out = append(out, byte(r.next(256)))
			} else {
				out = append(out, alphabet[r.next(len(alphabet))])
			}
		}
		ext := "txt"
		if binary {
			ext = "bin"
		}
		name := fmt.Sprintf("%s/f%03d.%s", sub, i, ext)
		os.WriteFile(filepath.Join(root, name), out, 0o644)
		names = append(names, name)
	}
	return names
}

func run(root string, words []string) {
	shown := strings.Join(words, " ")
	if len(words) > 6 {
		shown = fmt.Sprintf("%s ... (%d files)", strings.Join(words[:3], " "), len(words)-2)
	}
	fmt.Printf("== tinyar %s\n", shown)
	fmt.Printf("=> status %d\n", tinyar(root, words))
}

func exists(p string) bool { _, err := os.Stat(p); return err == nil }

func main() {
	root, _ := os.MkdirTemp("", "tinyar")
	r := &Rng{state: 5}
	names := makeFiles(root, r)
	words := os.Args[1:]
	status := 0
	j := func(p string) string { return filepath.Join(root, p) }
	if len(words) == 0 {
		run(root, append([]string{"pack", "all.tyr"}, names...))
		run(root, []string{"list", "all.tyr"})
		run(root, []string{"verify", "all.tyr"})
		run(root, []string{"unpack", "all.tyr", "out"})
		same := 0
		for _, n := range names {
			a, _ := os.ReadFile(j(n))
			b, _ := os.ReadFile(j("out/" + n))
			if sha256.Sum256(a) == sha256.Sum256(b) {
				same++
			}
		}
		fmt.Printf("%d of %d unpacked files match their sources\n", same, len(names))
		all, _ := os.ReadFile(j("all.tyr"))
		os.WriteFile(j("flip.tyr"), all, 0o644)
		size := len(all)
		f, _ := os.OpenFile(j("flip.tyr"), os.O_RDWR, 0)
		for k := 1; k < 4; k++ {
			at := size * k / 4
			f.WriteAt([]byte{all[at] ^ 0x20}, int64(at))
		}
		f.Close()
		run(root, []string{"verify", "flip.tyr"})
		os.WriteFile(j("cut.tyr"), all, 0o644)
		os.Truncate(j("cut.tyr"), int64(size-1000))
		run(root, []string{"verify", "cut.tyr"})
		appendFile(j("flip.tyr"), []byte("tail"))
		run(root, []string{"list", "flip.tyr"})
		os.WriteFile(j("notes.txt"), []byte("not an archive at all\n"), 0o644)
		run(root, []string{"verify", "notes.txt"})
		run(root, []string{"list", "missing.tyr"})
		os.WriteFile(j("escape.txt"), []byte("outside\n"), 0o644)
		for _, evil := range []string{"../escape.txt", "/tmp/abs.txt", "a/./b", "ok/../../x"} {
			run(root, []string{"pack", "evil.tyr", "src/g1/f001.txt", "escape.txt"})
			es, reason := entries(j("evil.tyr"))
			if reason != "" {
				continue
			}
			out, _ := readRange(j("evil.tyr"), 0, es[1].at-2-12-len("escape.txt"))
			out = append(out, be(len(evil), 2)...)
			out = append(out, evil...)
			out = append(out, be(es[1].size, 8)...)
			out = append(out, be(es[1].crc, 4)...)
			d, _ := readRange(j("evil.tyr"), es[1].at, es[1].size)
			out = append(out, d...)
			os.WriteFile(j("evil.tyr"), out, 0o644)
			run(root, []string{"list", "evil.tyr"})
			run(root, []string{"unpack", "evil.tyr", "out2"})
		}
		fmt.Printf("escape left alone: %v\n", exists(j("escape.txt")) && !exists(j("out2")))
		run(root, []string{"zip", "all.tyr"})
		run(root, []string{"list"})
	} else {
		status = tinyar(root, words)
	}
	os.RemoveAll(root)
	os.Exit(status)
}
