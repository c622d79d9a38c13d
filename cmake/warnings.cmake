# Warnings for every target of the project; included by the top level and by esn/ when built alone.
add_compile_options(-Wall -Wextra -Wpedantic)
if(PARVONITE_WERROR)
    add_compile_options(-Werror)
endif()
