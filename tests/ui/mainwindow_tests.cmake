# The main window, one test program an area (start-up, searches, the grid, the row menu,
# accessibility): Qt Test on the real windows (offscreen), sharing mainwindow_fixture.h; the start-up
# tests also run the real browser as a child process for its exit code.
if(TARGET phonebook)
  # Preloaded into the browser to end it by its menu or its close box.
  add_library(phonebook_exit_driver MODULE ${CMAKE_CURRENT_LIST_DIR}/exit_driver.cpp)
  target_link_libraries(phonebook_exit_driver PRIVATE Qt6::Widgets)
endif()

foreach(area startup search grid rowmenu accessibility)
  set(test mainwindow_${area}_test)
  add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
  target_link_libraries(${test} PRIVATE phonebook_ui phonebook_test_support phonebook_version Qt6::Test)
  add_test(NAME ${test} COMMAND ${test})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 180)
endforeach()
if(TARGET phonebook)
  add_dependencies(mainwindow_startup_test phonebook phonebook_exit_driver)
  target_compile_definitions(mainwindow_startup_test PRIVATE
    PHONEBOOK_BINARY="$<TARGET_FILE:phonebook>"
    PHONEBOOK_EXIT_DRIVER="$<TARGET_FILE:phonebook_exit_driver>")
endif()

# The layout's texts in the substitute font, in a process of its own: the substitution is
# program-wide.
add_executable(font_fit_test ${CMAKE_CURRENT_LIST_DIR}/font_fit_test.cpp)
target_link_libraries(font_fit_test PRIVATE phonebook_ui phonebook_test_support Qt6::Test)
add_test(NAME font_fit_test COMMAND font_fit_test)
set_tests_properties(font_fit_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
