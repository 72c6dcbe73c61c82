entry{
    { name = "guideView", class = "GuideView" },
}
