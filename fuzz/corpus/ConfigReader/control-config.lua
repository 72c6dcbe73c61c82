-- control configuration
entry{
    { name = "startApiAndLaunchACS", class = "StartApiAndLaunchACSCmd", params = { api = 'closet', retries = 3 } },
    { name = "record", class = "RecordCmd", params = { tag = "configured", delay = 0.25, flags = { true, false } } },
    includes = { "moreControl", "noSuchFile" },
}
