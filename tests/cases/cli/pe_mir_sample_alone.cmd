pe-mir-sample
