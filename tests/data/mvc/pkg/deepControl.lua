-- read, but its entries are not built: building goes one level deep
entry{ { name = "deep", class = "RecordCmd" } }
