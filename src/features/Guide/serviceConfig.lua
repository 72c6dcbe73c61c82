-- The guide has no services.
entry{}
