package main

import (
	"errors"
	"fmt"
	"io"
	"io/fs"
	"os"
	"path/filepath"
	"sort"
	"strings"
	"syscall"
	"unicode/utf8"
)

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

type Counts struct {
	lines, words, chars, bytes int
	text                       bool
}

func count(data []byte) Counts {
	lines := 0
	for _, b := range data {
		if b == 10 {
			lines++
		}
	}
	if !utf8.Valid(data) {
		return Counts{lines: lines, bytes: len(data)}
	}
	s := string(data)
	return Counts{lines, len(strings.Fields(s)), utf8.RuneCountInString(s), len(data), true}
}

func makeFiles(root string, r *Rng) []string {
	pieces := []string{"the", "quick", "brown", "fox", "naïve", "café", "straße", "日本語", "テキスト", "добрый", "день", "ελληνικά", "שלום", "🙂", "x", "a-b", "tab\tsep", "42"}
	gaps := []string{" ", " ", " ", "  ", "\t", "\u00a0", "\u3000", "\r\n", "\n", "\n\n"}
	var names []string
	for f := 0; f < 24; f++ {
		var sb strings.Builder
		n := 100000 + r.next(100000)
		for i := 0; i < n; i++ {
			sb.WriteString(pieces[r.next(len(pieces))])
			sb.WriteString(gaps[r.next(len(gaps))])
		}
		name := fmt.Sprintf("text%02d.txt", f)
		os.WriteFile(filepath.Join(root, name), []byte(sb.String()), 0o644)
		names = append(names, name)
	}
	os.WriteFile(filepath.Join(root, "empty.txt"), nil, 0o644)
	os.WriteFile(filepath.Join(root, "noend.txt"), []byte("one line\nand no end"), 0o644)
	os.WriteFile(filepath.Join(root, "latin1.txt"), []byte{0x63, 0x61, 0x66, 0xe9, 0x0a, 0xff, 0x0a}, 0o644)
	os.Mkdir(filepath.Join(root, "sub"), 0o755)
	return append(names, "empty.txt", "noend.txt", "latin1.txt")
}

func cell(on bool, n int, text bool) string {
	if !on {
		return ""
	}
	if text {
		return fmt.Sprintf("%8d", n)
	}
	return fmt.Sprintf("%8s", "-")
}

func row(c Counts, l, w, m, b bool, name string) string {
	line := cell(l, c.lines, true) + cell(w, c.words, c.text) + cell(m, c.chars, c.text) + cell(b, c.bytes, true)
	if name == "" {
		return line
	}
	return line + " " + name
}

const usage = `usage: wcount [--lines] [--words] [--chars] [--bytes] [FILES...]
Counts lines, words, characters and bytes.

  -l, --lines           count line ends
  -w, --words           count words
  -m, --chars           count characters
  -c, --bytes           count bytes
  FILES                 files to count; - is standard input
  -h, --help            show this help
`

func wc(root string, words []string) int {
	short := map[byte]string{'l': "lines", 'w': "words", 'm': "chars", 'c': "bytes"}
	set := map[string]bool{}
	var names []string
	for _, w := range words {
		if strings.HasPrefix(w, "--") {
			name := w[2:]
			if name != "lines" && name != "words" && name != "chars" && name != "bytes" {
				fmt.Fprintf(os.Stderr, "wcount: unknown option %s\n%s\n", w, usage)
				return 2
			}
			set[name] = true
		} else if len(w) > 1 && w[0] == '-' {
			for j := 1; j < len(w); j++ {
				name, ok := short[w[j]]
				if !ok {
					fmt.Fprintf(os.Stderr, "wcount: unknown option -%c\n%s\n", w[j], usage)
					return 2
				}
				set[name] = true
			}
		} else {
			names = append(names, w)
		}
	}
	l, w, m, b := set["lines"], set["words"], set["chars"], set["bytes"]
	if !l && !w && !m && !b {
		l, w, b = true, true, true
	}
	if len(names) == 0 {
		names = []string{"-"}
	}
	total := Counts{text: true}
	status, counted := 0, 0
	for _, name := range names {
		var data []byte
		var err error
		if name == "-" {
			data, err = io.ReadAll(os.Stdin)
		} else {
			data, err = os.ReadFile(filepath.Join(root, name))
		}
		if err != nil {
			reason := "cannot read"
			if errors.Is(err, fs.ErrNotExist) {
				reason = "no such file"
			} else if errors.Is(err, syscall.EISDIR) {
				reason = "is a folder"
			}
			fmt.Fprintf(os.Stderr, "wcount: %s: %s\n", name, reason)
			status = 1
			continue
		}
		c := count(data)
		if !c.text {
			fmt.Fprintf(os.Stderr, "wcount: %s: not UTF-8 text, so no words or characters\n", name)
		}
		shown := name
		if name == "-" {
			shown = ""
		}
		fmt.Println(row(c, l, w, m, b, shown))
		total = Counts{total.lines + c.lines, total.words + c.words, total.chars + c.chars, total.bytes + c.bytes, total.text && c.text}
		counted++
	}
	if counted > 1 {
		fmt.Println(row(total, l, w, m, b, "total"))
	}
	return status
}

func main() {
	root, _ := os.MkdirTemp("", "wcount")
	r := &Rng{state: 77}
	names := makeFiles(root, r)
	words := os.Args[1:]
	status := 0
	if len(words) == 0 {
		runs := [][]string{names, {"-l", "text03.txt"}, {"-wm", "text00.txt", "text01.txt", "noend.txt"}, {"-c", "empty.txt"}, {"-lwmc", "latin1.txt", "noend.txt"}, {"-m", "missing.txt", "sub", "text05.txt"}, {"--bytes", "--lines", "text07.txt", "text08.txt"}, {"-z"}}
		for i := 0; i < 3; i++ {
			runs = append(runs, []string{"-w", fmt.Sprintf("text%02d.txt", i+9), fmt.Sprintf("text%02d.txt", i)})
		}
		for _, run := range runs {
			fmt.Printf("== wcount %s\n", strings.Join(run, " "))
			fmt.Printf("=> status %d\n", wc(root, run))
		}
	} else {
		status = wc(root, words)
	}
	var files []string
	filepath.WalkDir(root, func(p string, d os.DirEntry, err error) error {
		if err == nil && !d.IsDir() {
			files = append(files, p)
		}
		return nil
	})
	sort.Strings(files)
	for _, f := range files {
		os.Remove(f)
	}
	os.Remove(filepath.Join(root, "sub"))
	os.Remove(root)
	os.Exit(status)
}
