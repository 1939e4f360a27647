# The libraries that the static library sonabrix links privately, as pkg-config modules. Its
# hosts link them too, so this one list feeds the build, the installed CMake package (which
# ships this file) and the pkg-config file's Requires.
set(SONABRIX_PKG_MODULES soxr)

# Looks every module up and creates its imported target PkgConfig::Sonabrix_<module>. Sets
# <targets_var> to those targets and <missing_var> to the modules that pkg-config cannot find.
# The caller has found PkgConfig already.
function(sonabrix_find_dependencies targets_var missing_var)
    set(targets)
    set(missing)
    foreach(module IN LISTS SONABRIX_PKG_MODULES)
        pkg_check_modules(Sonabrix_${module} QUIET IMPORTED_TARGET ${module})
        if(Sonabrix_${module}_FOUND)
            list(APPEND targets PkgConfig::Sonabrix_${module})
        else()
            list(APPEND missing ${module})
        endif()
    endforeach()
    set(${targets_var} ${targets} PARENT_SCOPE)
    set(${missing_var} ${missing} PARENT_SCOPE)
endfunction()
