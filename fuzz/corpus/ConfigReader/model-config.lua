entry{
    SmartAssetTypes = { "machine", "bonus" },
    failSafeMap = { machine = { retry = 2 }, [ "odd-key" ] = -1.5e3 },
    data = { { name = "x" } },
}
