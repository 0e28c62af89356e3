# ferrowatch_pkg_modules(PREFIX MODULE...): pkg_check_modules(PREFIX REQUIRED
# IMPORTED_TARGET MODULE...), with pkg-config asked anew at every configure.
#
# pkg_check_modules keeps its results in the cache and, on a later configure,
# makes its imported target from them instead of asking again; read back from
# the cache, an "-isystem DIR" of a module's flags comes back among the
# compile options instead of the include directories (CMake 3.25 and 3.31).
# On Debian 13, libcurl's flags carry "-isystem /usr/include/mit-krb5", so the
# second configure changed the compile commands of the platform layer and the
# next build compiled it again. Asked anew, every configure gives the flags of
# the first.
find_package(PkgConfig REQUIRED)

macro(ferrowatch_pkg_modules prefix)
  unset(__pkg_config_checked_${prefix} CACHE)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
endmacro()
