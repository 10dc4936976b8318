# The main window: its form, its grid and the application icon.
target_sources(phonebook_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TForm1.h
  ${CMAKE_CURRENT_LIST_DIR}/TForm1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TForm1.ui
  ${CMAKE_CURRENT_LIST_DIR}/grid_metrics.h
  ${CMAKE_CURRENT_LIST_DIR}/directory_model.h
  ${CMAKE_CURRENT_LIST_DIR}/directory_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_header.h
  ${CMAKE_CURRENT_LIST_DIR}/grid_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_view.h
  ${CMAKE_CURRENT_LIST_DIR}/grid_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/directory_grid.h
  ${CMAKE_CURRENT_LIST_DIR}/directory_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_accessible.h
  ${CMAKE_CURRENT_LIST_DIR}/grid_accessible.cpp
  ${CMAKE_CURRENT_LIST_DIR}/found_text.h
  ${CMAKE_CURRENT_LIST_DIR}/found_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow.qrc)
