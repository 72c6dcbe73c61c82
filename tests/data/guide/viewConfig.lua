-- The guide's two views: the how-to-play overlay first, then the avatar view.
entry{
    { name = "guideView", class = "GuideView" },
    { name = "guideCode", class = "GuideCode" },
}
