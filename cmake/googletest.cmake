# GoogleTest from the system: the installed package where there is one, else the sources that Debian's
# googletest package puts under /usr/src/googletest (the Windows cross-build takes that road).
if(NOT WIN32)
  find_package(GTest QUIET)
endif()
if(NOT TARGET GTest::gtest)
  set(SQLXREF_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${SQLXREF_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Recent GoogleTest sources define these names themselves.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
