# Run by CPack after the packages are built (CPACK_POST_BUILD_SCRIPTS). CPack
# 3.25 writes the -dbgsym package's md5sums with the absolute paths of its
# staging folder, which dpkg cannot verify; the package is rebuilt with
# md5sums relative to its root, and with the documentation folder Debian's
# debug packages have: a link to the main package's (copyright, changelog).
foreach(_file IN LISTS CPACK_PACKAGE_FILES)
    if(NOT _file MATCHES "-dbgsym_[^/]*\\.ddeb$")
        continue()
    endif()
    set(_root "${_file}.root")
    file(REMOVE_RECURSE "${_root}")
    execute_process(COMMAND dpkg-deb -R "${_file}" "${_root}" COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE _payload LIST_DIRECTORIES false RELATIVE "${_root}" "${_root}/usr/*")
    set(_sums "")
    foreach(_path IN LISTS _payload)
        file(MD5 "${_root}/${_path}" _md5)
        string(APPEND _sums "${_md5}  ${_path}\n")
    endforeach()
    file(WRITE "${_root}/DEBIAN/md5sums" "${_sums}")
    file(MAKE_DIRECTORY "${_root}/usr/share/doc")
    file(CREATE_LINK "${CPACK_PACKAGE_NAME}" "${_root}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym" SYMBOLIC)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${_root}" "${_file}"
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${_root}")
endforeach()
