mv --in mv_pkg shapes
