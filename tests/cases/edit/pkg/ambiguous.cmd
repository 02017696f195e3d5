edit geo_pkg
