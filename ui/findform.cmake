# The search dialog: its form, its code and the pictures of its buttons.
target_sources(phonebook_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TFindForm.h
  ${CMAKE_CURRENT_LIST_DIR}/TFindForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFindForm.ui
  ${CMAKE_CURRENT_LIST_DIR}/findform.qrc)
target_sources(phonebook_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/phone_edit.h
  ${CMAKE_CURRENT_LIST_DIR}/phone_edit.cpp)
