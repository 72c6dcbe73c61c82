-- The lobby's model: no server model is merged over it on either road.
entry{
    -- The host's smart-asset types, in the order of its type numbers 0, 1 and 2.
    SmartAssetTypes = { "SmartAssetType", "GameType", "BonusGameType" },
    -- The context event posted for a fail-safe of a type.
    failSafeMap = {
        BonusGameType = "bonusGameFailSafeCmd",
    },
}
