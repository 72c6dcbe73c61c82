entry{



 a = [[

]], @ }