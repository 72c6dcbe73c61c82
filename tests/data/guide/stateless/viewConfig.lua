-- The guide's two views, in a folder whose scene has a lady without states.
entry{
    { name = "guideView", class = "GuideView" },
    { name = "guideCode", class = "GuideCode" },
}
