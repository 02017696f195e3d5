edit mv_pkg --dry-run
