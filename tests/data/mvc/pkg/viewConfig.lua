entry{
    { name = "mainView", class = "TestView", params = { scene = "main" } },
}
