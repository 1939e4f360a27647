# The codec libraries the library is compiled against. It links none of them: each is opened at
# run time when its codec first converts (src/codecs/CodecLibrary.h), so only their headers are
# needed to build it, and hosts link nothing of them. The tests that call LAME themselves link it.
set(SONABRIX_PKG_MODULES soxr lame libmpg123 flac vorbisfile opusfile)
# Libraries without a pkg-config file on Debian, as library name and header: libgsm.
set(SONABRIX_PLAIN_LIBRARIES gsm)
set(SONABRIX_PLAIN_HEADER_gsm gsm.h)

# Looks every dependency up and creates its imported target: PkgConfig::Sonabrix_<module> for a
# pkg-config module, Sonabrix::dep_<library> for a plain library. Sets <targets_var> to those
# targets and <missing_var> to the ones that cannot be found. The caller has found PkgConfig.
function(sonabrix_find_dependencies targets_var missing_var)
    set(targets)
    set(missing)
    foreach(module IN LISTS SONABRIX_PKG_MODULES)
        pkg_check_modules(Sonabrix_${module} QUIET IMPORTED_TARGET GLOBAL ${module})
        if(Sonabrix_${module}_FOUND)
            list(APPEND targets PkgConfig::Sonabrix_${module})
        else()
            list(APPEND missing ${module})
        endif()
    endforeach()
    foreach(library IN LISTS SONABRIX_PLAIN_LIBRARIES)
        find_path(Sonabrix_${library}_INCLUDE_DIR ${SONABRIX_PLAIN_HEADER_${library}}
            PATH_SUFFIXES ${library})
        find_library(Sonabrix_${library}_LIBRARY ${library})
        if(Sonabrix_${library}_INCLUDE_DIR AND Sonabrix_${library}_LIBRARY)
            if(NOT TARGET Sonabrix::dep_${library})
                add_library(Sonabrix::dep_${library} UNKNOWN IMPORTED GLOBAL)
                set_target_properties(Sonabrix::dep_${library} PROPERTIES
                    IMPORTED_LOCATION ${Sonabrix_${library}_LIBRARY}
                    INTERFACE_INCLUDE_DIRECTORIES ${Sonabrix_${library}_INCLUDE_DIR})
            endif()
            list(APPEND targets Sonabrix::dep_${library})
        else()
            list(APPEND missing ${library})
        endif()
    endforeach()
    set(${targets_var} ${targets} PARENT_SCOPE)
    set(${missing_var} ${missing} PARENT_SCOPE)
endfunction()
