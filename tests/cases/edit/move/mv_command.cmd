mv --dry-run --in mv_pkg geo.area side shapes
