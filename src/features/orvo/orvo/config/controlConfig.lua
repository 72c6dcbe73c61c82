entry{
    { name = "bonusGameFailSafeCmd", class = "BonusGameFailSafeCmd" },
    { name = "onLevelProgressUpdate", class = "OnLevelProgressUpdateCmd" },
    { name = "onFailSafeEvent", class = "OnFailSafeEventCmd" },
    { name = "onScriptErrorEvent", class = "OnScriptErrorEventCmd" },
    { name = "onReenterAppThroughUrl", class = "OnReenterAppThroughUrlCmd" },
    { name = "onPickASeatEvent", class = "OnPickASeatEventCmd" },
    { name = "startApiAndLaunchACS", class = "StartApiAndLaunchACSCmd" },
    { name = "startApiAndLaunchCheque", class = "StartApiAndLaunchChequeCmd" },
    { name = "startApiAndLaunchFriendsService", class = "StartApiAndLaunchFriendsServiceCmd" },
}
