mv geo.area shapes
