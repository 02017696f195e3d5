pe-sample
