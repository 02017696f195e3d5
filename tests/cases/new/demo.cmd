new demo
