check --no-fix --deny random unlisted_std.zyl
