# The search dialog given texts at their worst, pasted into its real fields (offscreen).
add_executable(hostile_input_test ${CMAKE_CURRENT_LIST_DIR}/hostile_input_test.cpp)
target_link_libraries(hostile_input_test PRIVATE phonebook_ui phonebook_test_support Qt6::Test)
add_test(NAME hostile_input_test COMMAND hostile_input_test)
set_tests_properties(hostile_input_test PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
