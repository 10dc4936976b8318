# The real browser under a virtual X server, read through AT-SPI as a screen reader reads it; it
# skips itself (77) where no accessibility bus can be started.
# Debian's own interpreter first: the AT-SPI bindings come as its packages (python3-pyatspi).
find_program(PHONEBOOK_ATSPI_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(PHONEBOOK_ATSPI_PYTHON python3)
if(TARGET phonebook AND PHONEBOOK_ATSPI_PYTHON)
  file(GLOB installed_icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/*.png)
  set(icon_sizes)
  foreach(icon IN LISTS installed_icons)
    get_filename_component(size ${icon} NAME_WE)
    list(APPEND icon_sizes ${size})
  endforeach()
  list(JOIN icon_sizes "," icon_sizes)
  add_test(NAME atspi_test
    COMMAND ${PHONEBOOK_ATSPI_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/atspi_test.py
      --browser $<TARGET_FILE:phonebook> --cli $<TARGET_FILE:phonebook-cli> --app-id ${PHONEBOOK_APP_ID}
      --desktop-entry ${PROJECT_SOURCE_DIR}/data/phonebook.desktop.in --icon-sizes ${icon_sizes})
  set_tests_properties(atspi_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
endif()
