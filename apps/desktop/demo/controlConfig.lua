entry{
    { name = "greet", class = "DemoGreetCmd", params = { text = "hello from the demo package" } },
    { name = "uiUtils", class = "DemoUiUtilsCmd" },
    { name = "eventDialog", class = "DemoEventDialogCmd",
      params = { scene = "../../../tests/data/scenes/uiUtils/EventDialog.json" } },
    { name = "guideView", class = "DemoGuideViewCmd" },
}
