diff src/old.zyl src/comment.zyl --no-tests
