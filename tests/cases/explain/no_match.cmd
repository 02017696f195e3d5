explain zebra
