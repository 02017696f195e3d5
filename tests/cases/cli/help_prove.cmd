help prove
