# The Windows packages of a cross build, both named after the version:
#   azledit-VERSION-win64.zip, for portable use: azl.exe, azledit.exe, the
#     README, the changelog and the licence at its top
#     (`cmake --build BUILD --target package`);
#   azledit-VERSION-win64.msi, the installer, made by wixl from
#     packaging/windows/azledit.wxs.in (the target `msi`, part of the build
#     wherever wixl is installed).
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
# .txt, so that Windows opens it on a double-click.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME azledit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "azledit-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)

find_program(AZL_WIXL wixl)
if(NOT AZL_WIXL OR NOT TARGET azledit)
  message(STATUS "No MSI: it needs wixl and azledit.exe (AZL_BUILD_WIN32)")
  return()
endif()

# wixl takes its sources by relative names, so everything the installer
# holds is gathered into one folder first, the programs stripped as the zip's.
set(AZL_MSI_DIR "${CMAKE_BINARY_DIR}/msi")
set(AZL_MSI "${CMAKE_BINARY_DIR}/azledit-${PROJECT_VERSION}-win64.msi")
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/azledit.wxs.in ${AZL_MSI_DIR}/azledit.wxs @ONLY)
add_custom_command(
  OUTPUT ${AZL_MSI}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:azl> $<TARGET_FILE:azledit>
          ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${PROJECT_SOURCE_DIR}/windows/win32/azledit.ico ${AZL_MSI_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${AZL_MSI_DIR}/LICENSE.txt
  COMMAND ${CMAKE_STRIP} ${AZL_MSI_DIR}/azl.exe ${AZL_MSI_DIR}/azledit.exe
  COMMAND ${AZL_WIXL} --arch x64 --output ${AZL_MSI} azledit.wxs
  WORKING_DIRECTORY ${AZL_MSI_DIR}
  DEPENDS azl azledit ${AZL_MSI_DIR}/azledit.wxs ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${PROJECT_SOURCE_DIR}/windows/win32/azledit.ico
  COMMENT "Making the installer azledit-${PROJECT_VERSION}-win64.msi"
  VERBATIM)
add_custom_target(msi ALL DEPENDS ${AZL_MSI})

# Both packages checked, the MSI installed and uninstalled under Wine in a
# prefix of its own.
if(AZL_BUILD_TESTS)
  add_test(NAME windows_packages
           COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/windows/package_test.sh
                   ${CMAKE_CROSSCOMPILING_EMULATOR} ${CMAKE_BINARY_DIR} ${AZL_MSI}
                   ${PROJECT_VERSION} ${AZL_TEST_DATA_DIR})
  set_tests_properties(windows_packages PROPERTIES TIMEOUT 600)
endif()
