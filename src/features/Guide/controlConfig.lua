-- The guide maps no commands.
entry{}
