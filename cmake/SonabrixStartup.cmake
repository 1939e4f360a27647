# How the programs are linked so that they start fast: everything about link options, symbol
# binding and visibility of the executables is here, apart from the library's own build.
#
# Measured on `sonabrix --version` (docs/performance.md): the dynamic loader's symbol lookups
# for libstdc++ were two thirds of the instructions of a start. Linked into the program, the C++
# runtime takes only the parts the program calls, and the loader binds a few dozen C library
# symbols instead of thousands. Sanitizer builds keep the shared runtime, which their own
# runtime expects to interpose.
function(sonabrix_link_for_startup target)
    if(SONABRIX_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
endfunction()

# Each function and object in a section of its own, so that the programs' --gc-sections drops
# what they never reach.
if(NOT SONABRIX_SANITIZE)
    add_compile_options(-ffunction-sections -fdata-sections)
endif()
