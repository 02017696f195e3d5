card full
