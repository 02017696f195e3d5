api --text --expanded src/user_derived.zyl
