ask print parse_json assert_near
