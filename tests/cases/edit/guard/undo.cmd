edit pkg
