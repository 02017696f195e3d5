fmt --check nonl.zyl
