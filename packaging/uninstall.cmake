# make uninstall: removes the files the last `make install` of a build put there, as listed in
# its install_manifest.txt, under $DESTDIR when it is set (the list leaves it out, as install
# does), and the product's own directories once empty.
#
#   DESTDIR=... cmake -DMANIFEST=build/install_manifest.txt -P packaging/uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (make install writes it)")
endif()
file(STRINGS "${MANIFEST}" files)
set(product_dirs)
foreach(listed IN LISTS files)
  set(f "$ENV{DESTDIR}${listed}")
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    message(STATUS "Removing ${f}")
    file(REMOVE "${f}")
    if(EXISTS "${f}" OR IS_SYMLINK "${f}")
      message(FATAL_ERROR "Cannot remove ${f}")
    endif()
  endif()
  get_filename_component(dir "${f}" DIRECTORY)
  if(dir MATCHES "/share/tvn(/dist)?$")
    list(APPEND product_dirs "${dir}")
  endif()
endforeach()
# share/tvn/dist before share/tvn; a directory that still holds something stays.
list(REMOVE_DUPLICATES product_dirs)
list(SORT product_dirs ORDER DESCENDING)
foreach(dir IN LISTS product_dirs)
  file(GLOB left "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    message(STATUS "Removing ${dir}/")
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()
