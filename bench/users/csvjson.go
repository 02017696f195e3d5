package main

import (
	"crypto/sha256"
	"encoding/csv"
	"errors"
	"fmt"
	"io"
	"os"
	"path/filepath"
	"strconv"
	"strings"
)

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func quoteJSON(s string) string {
	var b strings.Builder
	b.WriteByte('"')
	for _, c := range s {
		switch {
		case c == '"':
			b.WriteString("\\\"")
		case c == '\\':
			b.WriteString("\\\\")
		case c == '\n':
			b.WriteString("\\n")
		case c == '\r':
			b.WriteString("\\r")
		case c == '\t':
			b.WriteString("\\t")
		case c < 0x20:
			fmt.Fprintf(&b, "\\u%04x", c)
		default:
			b.WriteRune(c)
		}
	}
	b.WriteByte('"')
	return b.String()
}

func isDigits(s string) bool {
	if s == "" {
		return false
	}
	for _, c := range s {
		if c < '0' || c > '9' {
			return false
		}
	}
	return true
}

func value(field string, typed bool, nullText string) string {
	if field == nullText {
		return "null"
	}
	if !typed {
		return quoteJSON(field)
	}
	if field == "true" || field == "false" {
		return field
	}
	body := strings.TrimPrefix(field, "-")
	if isDigits(body) && (len(body) == 1 || !strings.HasPrefix(body, "0")) && len(body) < 16 {
		return field
	}
	if dot := strings.Index(body, "."); dot >= 0 {
		whole, frac := body[:dot], body[dot+1:]
		if isDigits(whole) && isDigits(frac) && len(whole) < 10 && len(frac) < 5 && (len(whole) == 1 || !strings.HasPrefix(whole, "0")) {
			f, _ := strconv.ParseFloat(field, 64)
			return strconv.FormatFloat(f, 'f', -1, 64)
		}
	}
	return quoteJSON(field)
}

type Opts struct {
	columns  []string
	typed    bool
	nullText string
	lines    bool
}

func convert(name, text string, o Opts, out *[]string) int {
	rd := csv.NewReader(strings.NewReader(text))
	rd.FieldsPerRecord = -1
	rows, err := rd.ReadAll()
	if err != nil {
		var pe *csv.ParseError
		line := 0
		if errors.As(err, &pe) {
			line = pe.StartLine
		}
		fmt.Fprintf(os.Stderr, "csvjson: %s: a quoted field has no closing quote (line %d)\n", name, line)
		return 1
	}
	status := 0
	var header []string
	var picks []int
	for _, row := range rows {
		if len(row) == 0 {
			continue
		}
		if header == nil {
			header = row
			if len(o.columns) == 0 {
				for i := range header {
					picks = append(picks, i)
				}
			} else {
				for _, c := range o.columns {
					at := -1
					for i, h := range header {
						if h == c {
							at = i
							break
						}
					}
					if at < 0 {
						fmt.Fprintf(os.Stderr, "csvjson: %s: no column %s\n", name, c)
						return 2
					}
					picks = append(picks, at)
				}
			}
			continue
		}
		if len(row) != len(header) {
			fmt.Fprintf(os.Stderr, "csvjson: %s: a row has %d fields, the header %d; skipped\n", name, len(row), len(header))
			status = 1
			continue
		}
		members := make([]string, 0, len(picks))
		for _, i := range picks {
			members = append(members, " "+quoteJSON(header[i])+": "+value(row[i], o.typed, o.nullText))
		}
		*out = append(*out, "{"+strings.Join(members, ",")+" }")
	}
	return status
}

const usage = `usage: csvjson [--lines] [--types] [--columns V] [--output V] [FILES...]
Converts CSV to JSON.

  -l, --lines           write JSON lines, one object a line
  -t, --types           type numbers, booleans and nulls
  -c, --columns V       the columns to keep, in order, by commas
  -o, --output V        the file to write, below the folder
  FILES                 CSV files below the folder; - is standard input
  -h, --help            show this help
`

func csvjson(root string, words []string) int {
	lines, types := false, false
	cols, output := "", ""
	var files []string
	for i := 0; i < len(words); i++ {
		w := words[i]
		switch w {
		case "-l", "--lines":
			lines = true
		case "-t", "--types":
			types = true
		case "-c", "--columns", "-o", "--output":
			if i+1 >= len(words) {
				fmt.Fprintf(os.Stderr, "csvjson: %s needs a value\n%s\n", w, usage)
				return 2
			}
			i++
			if w == "-c" || w == "--columns" {
				cols = words[i]
			} else {
				output = words[i]
			}
		default:
			if strings.HasPrefix(w, "-") && w != "-" {
				fmt.Fprintf(os.Stderr, "csvjson: unknown option %s\n%s\n", w, usage)
				return 2
			}
			files = append(files, w)
		}
	}
	o := Opts{typed: types || os.Getenv("CSVJSON_TYPES") == "1", nullText: os.Getenv("CSVJSON_NULL"), lines: lines}
	if cols != "" {
		o.columns = strings.Split(cols, ",")
	}
	if len(files) == 0 {
		files = []string{"-"}
	}
	var out []string
	status := 0
	for _, name := range files {
		var data []byte
		var err error
		if name == "-" {
			data, err = io.ReadAll(os.Stdin)
		} else {
			data, err = os.ReadFile(filepath.Join(root, name))
		}
		if err != nil {
			fmt.Fprintf(os.Stderr, "csvjson: %s: can't read\n", name)
			status = 2
			continue
		}
		if s := convert(name, string(data), o, &out); s > status {
			status = s
		}
	}
	var doc string
	if o.lines {
		if len(out) > 0 {
			doc = strings.Join(out, "\n") + "\n"
		}
	} else {
		doc = "[\n" + strings.Join(out, ",\n") + "\n]\n"
	}
	if output == "" {
		os.Stdout.WriteString(doc)
	} else {
		if os.WriteFile(filepath.Join(root, output), []byte(doc), 0o644) != nil {
			fmt.Fprintf(os.Stderr, "csvjson: %s: can't write\n", output)
			return 2
		}
		fmt.Printf("%s: %d objects, %d bytes, sha256 %s\n", output, len(out), len(doc), fmt.Sprintf("%x", sha256.Sum256([]byte(doc)))[:16])
	}
	return status
}

func makeFiles(root string, r *Rng) {
	cities := []string{"Oslo", "São Paulo", "Zürich", "東京", "New York, NY", "Dakar", "\"The\" City", "Line\nBreak"}
	var b strings.Builder
	w := csv.NewWriter(&b)
	w.UseCRLF = true
	w.Write([]string{"id", "city", "price", "qty", "active", "code", "note"})
	for i := 0; i < 60000; i++ {
		price := fmt.Sprintf("%d.%02d", r.next(100000), r.next(100))
		code := ""
		if r.next(5) == 0 {
			code = fmt.Sprintf("0%d", r.next(1000))
		} else {
			code = fmt.Sprintf("%d", r.next(100000))
		}
		note := ""
		switch r.next(6) {
		case 0:
		case 1:
			note = "NA"
		case 2:
			note = "a, b and c"
		default:
			note = fmt.Sprintf("n%d", i)
		}
		city := cities[r.next(len(cities))]
		qty := fmt.Sprintf("%d", r.next(50)-10)
		active := "false"
		if r.next(2) == 0 {
			active = "true"
		}
		w.Write([]string{fmt.Sprint(i), city, price, qty, active, code, note})
	}
	w.Flush()
	os.WriteFile(filepath.Join(root, "sales.csv"), []byte(b.String()), 0o644)
	os.WriteFile(filepath.Join(root, "small.csv"), []byte("a,b,c\r\n1,2,3\r\n\r\n4,5\r\n\"x\"\"y\",1.50,-0\r\n6,7,8,9\r\n"), 0o644)
	os.WriteFile(filepath.Join(root, "open.csv"), []byte("a,b\n1,2\n3,\"never closed\n4,5\n"), 0o644)
}

func main() {
	root, _ := os.MkdirTemp("", "csvjson")
	r := &Rng{state: 11}
	makeFiles(root, r)
	words := os.Args[1:]
	status := 0
	if len(words) == 0 {
		runs := [][]string{{"-o", "all.json", "sales.csv"}, {"-t", "-l", "-o", "typed.jsonl", "sales.csv"}, {"-t", "-c", "city,price,id", "-o", "some.json", "sales.csv"}, {"-t", "small.csv"}, {"small.csv", "-l"}, {"open.csv", "small.csv"}, {"-c", "a,zz", "small.csv"}, {"missing.csv"}, {"--pretty"}}
		for _, run := range runs {
			fmt.Printf("== csvjson %s\n", strings.Join(run, " "))
			s := csvjson(root, run)
			fmt.Printf("=> status %d\n", s)
		}
	} else {
		status = csvjson(root, words)
	}
	entries, _ := os.ReadDir(root)
	for _, e := range entries {
		os.Remove(filepath.Join(root, e.Name()))
	}
	os.Remove(root)
	os.Exit(status)
}
