-- The guide's views, in a folder without the scene.
entry{
    { name = "guideView", class = "GuideView" },
    { name = "guideCode", class = "GuideCode" },
}
