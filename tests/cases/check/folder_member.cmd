check --no-fix folder_member/helpers.zyl
