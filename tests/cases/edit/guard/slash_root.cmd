edit gpkg/ --dry-run
