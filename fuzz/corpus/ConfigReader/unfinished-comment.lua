entry{} --[[ x
