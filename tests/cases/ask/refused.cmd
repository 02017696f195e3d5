ask src/broken.zyl what calls main
