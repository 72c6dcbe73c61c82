-- the test package's model
entry{
    a = { b = 1, c = 2 },
    list = { "x", "y" },
    includes = { "modelExtra" },
}
