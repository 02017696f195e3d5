explain native.subset.1
