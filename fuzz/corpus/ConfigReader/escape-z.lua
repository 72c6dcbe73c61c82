entry{ 'a\z   

   b', "line\
break" }