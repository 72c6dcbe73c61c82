-- The lobby has no configured views.
entry{}
