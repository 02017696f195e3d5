// The twin of csv_sum.zyl with encoding/csv.
package main

import (
	"encoding/csv"
	"fmt"
	"os"
	"strconv"
)

func main() {
	f, err := os.Open(os.Args[1])
	if err != nil {
		fmt.Println(err)
		return
	}
	defer f.Close()
	r := csv.NewReader(f)
	r.FieldsPerRecord = -1
	rows, err := r.ReadAll()
	if err != nil {
		fmt.Println(err)
		return
	}
	fields, ids := 0, 0
	byCity := map[string]int{}
	for _, row := range rows {
		fields += len(row)
		n, _ := strconv.Atoi(row[0])
		ids += n
		byCity[row[2]]++
	}
	squares := 0
	for _, n := range byCity {
		squares += n * n
	}
	fmt.Printf("%d rows, %d fields, ids %d, %d cities, sum of squared counts %d\n", len(rows), fields, ids, len(byCity), squares)
}
