entry{}
