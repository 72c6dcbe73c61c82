entry{ { name = "afterTheHole", class = "RecordCmd" } }
entry{ { name = "secondCallWins", class = "RecordCmd" } }
