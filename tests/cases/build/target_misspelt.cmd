build first_build.zyl --target x86_64-lnux
