api --type src/pkg src/pkg/geo/geo.zyl 3 9
