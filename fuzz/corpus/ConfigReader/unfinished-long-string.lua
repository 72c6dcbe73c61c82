entry{
[==[abc
]=]
]]