run deep_builds.zyl
