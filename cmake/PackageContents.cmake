# CPack runs this after staging the package's files, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): every file of CPACK_VEL52_REQUIRED_FILES (paths
# below the install prefix) must be there, so that a package never ships
# without its manual pages (scdoc missing when the tree was configured) or
# its changelog.
set(missing)
foreach(file ${CPACK_VEL52_REQUIRED_FILES})
  if(NOT EXISTS "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${file}")
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  string(JOIN ", " missing ${missing})
  message(FATAL_ERROR "VEL52: the package would lack ${missing}: install what packaging needs "
    "(scripts/deps.sh --package, or scripts/package.sh, which runs it), configure the tree again and build it")
endif()
