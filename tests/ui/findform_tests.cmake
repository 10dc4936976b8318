# The search dialog, driven through its real widgets on the offscreen platform.
add_executable(findform_test ${CMAKE_CURRENT_LIST_DIR}/findform_test.cpp)
target_link_libraries(findform_test PRIVATE phonebook_ui phonebook_test_support Qt6::Test)
add_test(NAME findform_test COMMAND findform_test)
set_tests_properties(findform_test PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
# The street as the command line and the dialog compare it, held alike over every pair of bytes.
add_executable(street_compare_test ${CMAKE_CURRENT_LIST_DIR}/street_compare_test.cpp)
target_link_libraries(street_compare_test PRIVATE phonebook_ui Qt6::Test)
add_test(NAME street_compare_test COMMAND street_compare_test)
set_tests_properties(street_compare_test PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
