package main

import (
	"bytes"
	"encoding/csv"
	"fmt"
	"strconv"
)

func format(rows [][]string) string {
	var b bytes.Buffer
	w := csv.NewWriter(&b)
	w.UseCRLF = true
	w.WriteAll(rows)
	return b.String()
}

func main() {
	n := 200000
	cities := []string{"Zürich", "São Paulo", "Oslo", "Kraków", "Lyon", "東京"}
	rows := [][]string{}
	for i := 0; i < n; i++ {
		name := fmt.Sprintf("name%d", i%1009)
		if i%5 == 0 {
			name = fmt.Sprintf("Smith, J. \"%d\"", i%97)
		}
		note := fmt.Sprintf("plain note number %d for the record", i%313)
		if i%11 == 0 {
			note = fmt.Sprintf("line one\nline two %d", i)
		}
		rows = append(rows, []string{strconv.Itoa(i), name, cities[i%6], strconv.Itoa(i * 31 % 100000),
			fmt.Sprintf("%d.%d", (i%1000)*3, i%10), note, fmt.Sprintf("x%d", i%7), fmt.Sprintf("tail-%d", i)})
	}
	text := format(rows)
	back, err := csv.NewReader(bytes.NewReader([]byte(text))).ReadAll()
	if err != nil {
		fmt.Println(err)
		return
	}
	fields, sum, size := 0, 0, 0
	for _, r := range back {
		fields += len(r)
		for _, f := range r {
			size += len(f)
		}
		v, _ := strconv.Atoi(r[3])
		sum += v
	}
	again := format(back)
	fmt.Printf("%d rows, %d fields of %d bytes, sum %d, same %v\n", len(back), fields, size, sum, again == text)
}
