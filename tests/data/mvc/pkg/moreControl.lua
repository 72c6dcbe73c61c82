entry{
    { name = "record", class = "RecordCmd", params = { tag = "shadowed by the file's own" } },
    { name = "fromInclude", class = "RecordCmd", params = { tag = "include" } },
    includes = { "deepControl" },
}
