api --refs src/pkg geo/geo.zyl 3 5
