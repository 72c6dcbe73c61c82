entry{ name = "unterminated
