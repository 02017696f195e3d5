explain big
