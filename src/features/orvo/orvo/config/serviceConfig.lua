entry{
    -- Configured for the packages that take a download cache from the lobby's factory; the lobby takes none.
    { name = "lruResourcesService", class = "LruResourcesService" },
    -- Made by the game-server listener.
    { name = "gameServer", class = "GameServerService" },
    { name = "gameServerListener", class = "GameServerListener" },
    -- Configured, never made by the lobby.
    { name = "externalEventsService", class = "ExternalEventsService" },
    { name = "liveCmdsManager", class = "LiveCmdsManager" },
}
