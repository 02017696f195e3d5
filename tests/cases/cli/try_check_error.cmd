try try_lib/lib.zyl --set try_lib/A.edit
