-- Views over the test scene "anim.json".
entry{
    { name = "owned", class = "AnimSystemView",
      params = { ownsScene = true, sceneFile = "anim.json", mainEntityInstance = "panel" } },
    { name = "ownedAsync", class = "AnimSystemView",
      params = { ownsScene = true, asyncLoad = true, sceneFile = "anim.json", registrationName = "animAsync",
                 mainEntityInstance = "panel" } },
    { name = "fromTemplate", class = "AnimSystemView",
      params = { ownsScene = true, addEntityToScene = false, sceneFile = "anim.json", registrationName = "animTpl",
                 mainEntityInstance = "made", mainEntityTemplate = "panelTpl", entityLayer = 3 } },
    { name = "noEntity", class = "AnimSystemView",
      params = { ownsScene = true, sceneFile = "anim.json", registrationName = "animGhost",
                 mainEntityInstance = "ghost" } },
    { name = "adopted", class = "AnimSystemView", params = { registrationName = "shared", mainEntityInstance = "panel" } },
    { name = "adoptedTemplate", class = "AnimSystemView",
      params = { registrationName = "shared", mainEntityInstance = "made", mainEntityTemplate = "panelTpl" } },
    { name = "adoptedBare", class = "AnimSystemView", params = { registrationName = "shared", ignoreMainEntity = true } },
}
