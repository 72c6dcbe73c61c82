-- the demo package's model
entry{
    greeting = "the demo package is running",
}
