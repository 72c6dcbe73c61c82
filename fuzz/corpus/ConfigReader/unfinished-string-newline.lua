entry{
 x = 'abc
' }