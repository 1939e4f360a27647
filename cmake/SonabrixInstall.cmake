# What `cmake --install` puts under the prefix: the shared and the static library, the public
# headers, the CMake package (find_package(Sonabrix) -> Sonabrix::sonabrix, the shared library,
# and Sonabrix::sonabrix_static) and the pkg-config file. Both packages are relocatable: they
# find the prefix from where they are installed.
include(CMakePackageConfigHelpers)

set(SONABRIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Sonabrix)

install(TARGETS sonabrix_shared EXPORT SonabrixTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS sonabrix EXPORT SonabrixStaticTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/sonabrix
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

install(EXPORT SonabrixTargets NAMESPACE Sonabrix:: DESTINATION ${SONABRIX_CMAKE_DIR})
install(EXPORT SonabrixStaticTargets NAMESPACE Sonabrix:: DESTINATION ${SONABRIX_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/SonabrixConfig.cmake.in
    ${PROJECT_BINARY_DIR}/SonabrixConfig.cmake INSTALL_DESTINATION ${SONABRIX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SonabrixConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES
        ${PROJECT_BINARY_DIR}/SonabrixConfig.cmake
        ${PROJECT_BINARY_DIR}/SonabrixConfigVersion.cmake
    DESTINATION ${SONABRIX_CMAKE_DIR})

# The pkg-config file. `pkg-config --libs sonabrix` links the shared library; `--static` adds
# what the static library needs besides: the loader library it opens its codec libraries with
# (nothing on a C library that has dlopen itself) and the C++ runtime it was compiled against.
set(SONABRIX_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH SONABRIX_PC_PREFIX /prefix/${SONABRIX_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" SONABRIX_PC_PREFIX ${SONABRIX_PC_PREFIX})
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
        set(SONABRIX_PC_${dir} ${CMAKE_INSTALL_${dir}})
    else()
        set(SONABRIX_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
set(plain_libs ${CMAKE_DL_LIBS})
list(TRANSFORM plain_libs PREPEND "-l")
list(JOIN plain_libs " " SONABRIX_PC_PLAIN_LIBS)
set(cxx_runtime ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
list(FILTER cxx_runtime INCLUDE REGEX "^(stdc\\+\\+|c\\+\\+|c\\+\\+abi|m)$")
list(REMOVE_DUPLICATES cxx_runtime)
list(TRANSFORM cxx_runtime PREPEND "-l")
list(JOIN cxx_runtime " " SONABRIX_PC_CXX_LIBS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/sonabrix.pc.in ${PROJECT_BINARY_DIR}/sonabrix.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sonabrix.pc DESTINATION ${SONABRIX_PC_DIR})
