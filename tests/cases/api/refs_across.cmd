api --refs src/pkg geo/geo.zyl 2 8
