run for_mut_handles.zyl
