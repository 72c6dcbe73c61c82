entry{
    { name = "greet", class = "DemoGreetCmd", params = { text = "hello from the demo package" } },
    { name = "uiUtils", class = "DemoUiUtilsCmd" },
}
