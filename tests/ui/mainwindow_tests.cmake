# The main window and the entry: Qt Test on the real windows (offscreen), and the real browser run
# as a child process for its exit code.
add_executable(mainwindow_tests ${CMAKE_CURRENT_LIST_DIR}/mainwindow_test.cpp)
target_link_libraries(mainwindow_tests PRIVATE phonebook_ui phonebook_test_support phonebook_version Qt6::Test)

if(TARGET phonebook)
  # Preloaded into the browser to end it by its menu or its close box.
  add_library(phonebook_exit_driver MODULE ${CMAKE_CURRENT_LIST_DIR}/exit_driver.cpp)
  target_link_libraries(phonebook_exit_driver PRIVATE Qt6::Widgets)
  add_dependencies(mainwindow_tests phonebook phonebook_exit_driver)
  target_compile_definitions(mainwindow_tests PRIVATE
    PHONEBOOK_BINARY="$<TARGET_FILE:phonebook>"
    PHONEBOOK_EXIT_DRIVER="$<TARGET_FILE:phonebook_exit_driver>")
endif()

add_test(NAME mainwindow_tests COMMAND mainwindow_tests)
set_tests_properties(mainwindow_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 180)

# The layout's texts in the substitute font, in a process of its own: the substitution is
# program-wide.
add_executable(font_fit_test ${CMAKE_CURRENT_LIST_DIR}/font_fit_test.cpp)
target_link_libraries(font_fit_test PRIVATE phonebook_ui phonebook_test_support Qt6::Test)
add_test(NAME font_fit_test COMMAND font_fit_test)
set_tests_properties(font_fit_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
