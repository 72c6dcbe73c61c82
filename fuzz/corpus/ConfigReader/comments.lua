entry--[==[ x ]==]{--c
 a--[[x]]=--
1, --[ not long
 b = 2 } --[[ tail ]]