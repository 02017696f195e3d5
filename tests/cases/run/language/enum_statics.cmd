run enum_statics
