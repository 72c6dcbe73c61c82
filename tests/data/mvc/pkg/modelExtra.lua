entry{ extra = true }
