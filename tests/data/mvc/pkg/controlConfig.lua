entry{
    data = {
        { name = "record", class = "RecordCmd", params = { tag = "configured" } },
        { name = "twice", class = "MissingCmd" },
        { name = "twice", class = "RecordCmd", params = { tag = "second of its name" } },
        { class = "RecordCmd" },
        { name = "broken", class = "" },
    },
    includes = { "moreControl", "noSuchFile", "evenMoreControl" },
}
