run module_consts
