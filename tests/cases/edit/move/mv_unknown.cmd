mv --dry-run --in mv_pkg nothing shapes
