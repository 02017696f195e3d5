mv geo.area side shapes
