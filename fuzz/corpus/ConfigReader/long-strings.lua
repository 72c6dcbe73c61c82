entry{ [[a\nb]], [==[x]]y]=]z]==], [[
skip]], [[
skip]], [=[

keep]=] }