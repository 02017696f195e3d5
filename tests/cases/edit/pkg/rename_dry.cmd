edit geo_pkg --dry-run
