header modpkg/main.zyl
