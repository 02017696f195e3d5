edit gpkg --dry-run
