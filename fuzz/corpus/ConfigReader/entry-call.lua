entry({})
