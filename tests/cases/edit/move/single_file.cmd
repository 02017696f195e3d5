edit mv_pkg/main.zyl
