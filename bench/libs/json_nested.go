package main

import (
	"encoding/json"
	"fmt"
)

type Address struct {
	Street string `json:"street"`
	City   string `json:"city"`
	Zip    int    `json:"zip"`
}

type Customer struct {
	Name    string  `json:"name"`
	Email   string  `json:"email"`
	Address Address `json:"address"`
	Vip     bool    `json:"vip"`
}

type Line struct {
	Sku   string  `json:"sku"`
	Qty   int     `json:"qty"`
	Price float64 `json:"price"`
}

type Order struct {
	Id       int      `json:"id"`
	Customer Customer `json:"customer"`
	Lines    []Line   `json:"lines"`
	Note     *string  `json:"note"`
	Total    float64  `json:"total"`
}

func main() {
	orders := []Order{}
	for i := 0; i < 50000; i++ {
		lines := []Line{}
		total := 0.0
		for k := 0; k < i%5+1; k++ {
			p := float64((i*7+k*13)%4000) / 8.0
			lines = append(lines, Line{Sku: fmt.Sprintf("SKU-%d", (i+k)%9973), Qty: k + 1, Price: p})
			total += p * float64(k+1)
		}
		a := Address{Street: fmt.Sprintf("%d Main St", i%300), City: fmt.Sprintf("City %d", i%97), Zip: 10000 + i%89999}
		c := Customer{Name: fmt.Sprintf("Customer %d", i), Email: fmt.Sprintf("c%d@example.com", i), Address: a, Vip: i%9 == 0}
		var note *string
		if i%4 == 0 {
			s := fmt.Sprintf("leave at door %d", i)
			note = &s
		}
		orders = append(orders, Order{Id: i, Customer: c, Lines: lines, Note: note, Total: total})
	}
	text, _ := json.Marshal(orders)
	var back []Order
	if err := json.Unmarshal(text, &back); err != nil {
		fmt.Println(err)
		return
	}
	qty, notes, vips := 0, 0, 0
	for _, o := range back {
		for _, l := range o.Lines {
			qty += l.Qty
		}
		if o.Note != nil {
			notes++
		}
		if o.Customer.Vip {
			vips++
		}
	}
	again, _ := json.Marshal(back)
	fmt.Printf("%d %d %d %d %d %v\n", len(text), len(back), qty, notes, vips, string(again) == string(text))
}
