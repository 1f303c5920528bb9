# Self-contained pieces of the main window: the Tajik keyboard and its buttons, the images, placement and snap
# arithmetic, the web-search address, the tray behaviour, and the font substitutes every window relies on.
add_library(sorbek-mainparts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/navpanelbutton.h ${CMAKE_CURRENT_LIST_DIR}/navpanelbutton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tajikkeyboard.h ${CMAKE_CURRENT_LIST_DIR}/tajikkeyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/images.h ${CMAKE_CURRENT_LIST_DIR}/images.cpp ${CMAKE_CURRENT_LIST_DIR}/images.qrc
  ${CMAKE_CURRENT_LIST_DIR}/placement.h ${CMAKE_CURRENT_LIST_DIR}/placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/websearch.h ${CMAKE_CURRENT_LIST_DIR}/websearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/traycontroller.h ${CMAKE_CURRENT_LIST_DIR}/traycontroller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/fonts.h ${CMAKE_CURRENT_LIST_DIR}/../common/fonts.cpp
)
target_link_libraries(sorbek-mainparts PUBLIC Qt6::Widgets Qt6::Svg)
