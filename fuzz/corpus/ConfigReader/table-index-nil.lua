entry{
[
nil] = 1, [{}] = 2 }